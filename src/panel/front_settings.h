// The settings file of the main window: LoadSettings once at start-up,
// SaveSettings when the communication window's "Save Program Configuration"
// asks for it. The file's format and rules are in core/settings_file.h; this
// area moves the values between the file and the live state (shared
// variables, ticks of menu items of both windows, the address edits, the
// computer-side program, the display fonts).
#pragma once

#include "core/settings_file.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class FrontProgram;
class FrontProgramFiles;
class FrontServices;
class QAction;
class QLabel;
class QPlainTextEdit;
class TStatusLine;

class FrontSettings : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QAction *allowinfirewallMN = nullptr;
        QAction *commmn = nullptr;
        QAction *cur_filter_mn = nullptr;
        TStatusLine *frontstb = nullptr;
        QPlainTextEdit *MacroMe = nullptr;
        QAction *OnOutpuClearStatMN = nullptr;
        QLabel *psuinfost = nullptr;
        QLabel *psustatusl = nullptr;
        QLabel *psuwebinfl = nullptr;
        QAction *SearchPSuMN = nullptr;
        QAction *ShortDisplayMN = nullptr;
        QLabel *sruntime = nullptr;
        QLabel *stata = nullptr;
        QLabel *statp = nullptr;
        QLabel *statr = nullptr;
        QLabel *statv = nullptr;
        QAction *vatittlemn = nullptr;
    };

    FrontSettings(QObject *parent, FrontServices &services, const Widgets &widgets, FrontProgram &program,
                  FrontProgramFiles &files);

    void LoadSettings();
    void SaveSettings();

    // The settings as the live state holds them now: what SaveSettings writes.
    SettingsFile CurrentSettings() const;

    // Owned here: the three menu items the settings may disable, and the
    // display font size as loaded (a size lowered to fit is not saved).
    bool EnableSearchPSU = true;
    bool EnableComm = true;
    bool EnableAllowFirewall = true;
    std::int32_t DisplaysFontSize = 32;

    // The start-up's line on standard output goes through here (tests
    // catch it).
    std::function<void(const QString &)> WriteOut;

private:
    void applyFonts(const QString &family);
    void fitDisplayFont();

    FrontServices &m_services;
    const Widgets m_ui;
    FrontProgram &m_program;
    FrontProgramFiles &m_files;
    SettingsFile m_loaded;   // as loaded: the base of what is saved
};
