// Program files of the main window: the File menu's "Load program ...",
// "Save actual program!" and "Save actual program as ..." with their dialogs,
// and the name of the current file (menu item selprgmn, label selprgl on the
// Program page, ProgramState.ProgramFile for the log file).
#pragma once

#include "program/program_file.h"

#include <QObject>
#include <QString>
#include <functional>

class FrontProgram;
class FrontServices;
class ProgramFileDialog;
class QAction;
class QLabel;
class QTabWidget;
class QWidget;

class FrontProgramFiles : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QAction *readtimingmn = nullptr;
        QAction *saveasmn = nullptr;
        QAction *savetimesmn = nullptr;
        QLabel *selprgl = nullptr;
        QAction *selprgmn = nullptr;
        QWidget *Tabcurve = nullptr;
        QTabWidget *tabInfo = nullptr;
    };

    // Binds the three menu items; the current file is ProgramState.ProgramFile
    // (DataDir + "Default.time" from the window's creation).
    FrontProgramFiles(QObject *parent, FrontServices &services, const Widgets &widgets, FrontProgram &program,
                      ProgramFileDialog &openDialog, ProgramFileDialog &saveDialog);

    void readtimingmnClick();
    void savetimesmnClick();
    void saveasmnClick();

    // The current program file (full path).
    QString ProgramFile() const { return m_actions.programFile(); }
    // Captions of selprgmn and selprgl.
    void ShowProgramName(const QString &text);

    // The dialogs: OpenDialog1 and SaveDialog1 unless a test puts its own
    // choice here. Empty: cancelled.
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;

private:
    // ProgramState.ProgramFile follows the actions' file after each of them.
    void publishProgramFile();

    FrontServices &m_services;
    const Widgets m_ui;
    FrontProgram &m_program;
    ProgramFileDialog &m_openDialog;   // OpenDialog1
    ProgramFileDialog &m_saveDialog;   // SaveDialog1
    ProgramFileActions m_actions;
};
