// Program files (".time"): the [Timing] and [Curve] sections of the settings
// format, alone in a file of their own, and the three items of the File menu
// that load and save them.
#pragma once

#include "core/ini_document.h"
#include "program/program_records.h"

#include <QString>
#include <functional>

class ProgramEngine;

namespace ProgramFormat {

// Reads [Timing] (channels 1 .. 8: OnNNN, OffNNN, BlinkNNN, RuntimeNNN,
// ActiveNNN) and [Curve] (steps 1 .. 999: DurationNNN, VoltNNN, AmpeNNN) with
// the settings' read rules and defaults (times -1, inactive; duration -1,
// V and A -0.001). The steps kept are 1 .. the highest step whose duration is
// 0 or more; two steps when there is none.
ProgramRecords read(const IniDocument &doc);

// Writes [Timing] for the eight channels (each channel's five keys in turn),
// then erases [Curve] and writes the steps (each step's three keys in turn).
void write(IniDocument &doc, const ProgramRecords &program);

}   // namespace ProgramFormat

namespace ProgramFiles {

inline const char *DefaultName = "Default.time";
// The dialogs' filter as the menu gives it, and in Qt's form.
inline const char *FilterText = "timing|*.time|all files|*.*";
QString dialogFilter();   // "timing (*.time);;all files (*)"

// DataDir + "Default.time".
QString defaultProgramFile(const QString &dataDir);
// The chosen name with ".time" appended unless its extension, in upper case,
// is ".TIME".
QString withTimeExtension(const QString &path);
// The file's name without its folder.
QString displayName(const QString &path);

struct LoadResult {
    bool ok = false;
    ProgramRecords program;
    QString error;   // the message when not ok
};
// Reads a program file. A file that is missing, cannot be read, or holds
// neither a [Timing] nor a [Curve] section is refused with a message.
LoadResult load(const QString &path);

// Writes the program into the file (other sections of an existing file stay)
// atomically. Refuses a file that exists but cannot be read. False with the
// message in *error.
bool save(const QString &path, const ProgramRecords &program, QString *error);

}   // namespace ProgramFiles

// The three menu items "Load program ...", "Save actual program!" and "Save
// actual program as ..." of the main window, without their dialogs: those
// are hooks.
class ProgramFileActions
{
public:
    struct Hooks {
        std::function<QString()> chooseOpenFile;   // OpenDialog1; empty when cancelled
        std::function<QString()> chooseSaveFile;   // SaveDialog1; empty when cancelled
        // "Do you want to overwrite existing file?\n\n" + path, title
        // "Warning - file exists!", Yes/No; true only for Yes.
        std::function<bool(const QString &text, const QString &title)> askOverwrite;
        std::function<void(const QString &)> showStatus;        // status bar frontstb
        std::function<void(const QString &)> showProgramName;   // captions of selprgl and selprgmn
        std::function<void()> showCurvePage;                    // page Tabcurve
        std::function<void()> startNewLogFile;                  // LogFileTime := now
        std::function<void(const QString &)> reportError;       // a message box
    };

    ProgramFileActions(ProgramEngine &engine, const QString &dataDir, Hooks hooks);

    // ProgramFile: the current program file.
    QString programFile() const { return m_programFile; }
    void setProgramFile(const QString &path) { m_programFile = path; }

    // Load program: the engine takes the file's program and ticks once.
    // False when cancelled or refused (then nothing changed).
    bool load();
    // Save actual program as: the new name is taken only once the file is
    // written (after a Yes to the overwrite question when it exists).
    bool saveAs();
    // Save actual program: writes ProgramFile without a question.
    bool save();

    static QString overwriteQuestion(const QString &path);
    static QString overwriteTitle() { return QStringLiteral("Warning - file exists!"); }

private:
    void status(const QString &text);
    void error(const QString &text);

    ProgramEngine &m_engine;
    QString m_dataDir;
    Hooks m_hooks;
    QString m_programFile;
};
