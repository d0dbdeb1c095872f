/*
 * Reads and writes a program's [Timing] and [Curve] sections in an IniDocument and loads or saves
 * whole ".time" files. It also drives the File menu's load, save and save-as actions.
 * ProgramFormat converts between keys and ProgramRecords. ProgramFiles adds the checks and error
 * messages for the file. ProgramFileActions uses the hooks for dialogs, captions and status, and
 * calls the engine. A loaded program is handed to ProgramEngine::replaceProgram and then ticked
 * once. A save first runs the engine's checkForSave and then writes the engine's records.
 */
#include "program/program_file.h"

#include "core/settings_file.h"
#include "program/program_engine.h"

#include <QDir>
#include <QFileInfo>

using namespace SettingsFormat;

namespace {

const QString Timing = QStringLiteral("Timing");
const QString Curve = QStringLiteral("Curve");

}   // namespace

namespace ProgramFormat {

ProgramRecords read(const IniDocument &doc)
{
    ProgramRecords p;
    for (int i = 1; i <= ProgramRecords::ChannelCount; ++i) {
        TimingChannel &c = p.TimingChannels[static_cast<size_t>(i - 1)];
        c.OnTime = readInteger(doc, Timing, indexedKey("On", i), -1);
        c.OffTime = readInteger(doc, Timing, indexedKey("Off", i), -1);
        c.Blink = readInteger(doc, Timing, indexedKey("Blink", i), -1);
        c.Total = readInteger(doc, Timing, indexedKey("Runtime", i), -1);
        c.Active = readBool(doc, Timing, indexedKey("Active", i), false);
    }
    std::vector<CurveStep> steps(ProgramRecords::MaxSteps);
    // Highest step number whose duration is 0 or more. With Duration1 and Duration3 set and
    // Duration2 missing, used is 3, and step 2 is kept with duration -1.
    int used = 0;
    for (int k = 1; k <= ProgramRecords::MaxSteps; ++k) {
        CurveStep &s = steps[static_cast<size_t>(k - 1)];
        s.Duration = readInteger(doc, Curve, indexedKey("Duration", k), -1);
        s.Volt = readThousandths(doc, Curve, indexedKey("Volt", k), -1);
        s.Amp = readThousandths(doc, Curve, indexedKey("Ampe", k), -1);
        if (s.Duration >= 0)
            used = k;
    }
    // The list is cut after the last used step. A file with no usable step still gets two default
    // steps, so the curve grid is never empty.
    steps.resize(static_cast<size_t>(used > 0 ? used : 2));
    p.CurveSteps = std::move(steps);
    return p;
}

void write(IniDocument &doc, const ProgramRecords &program)
{
    for (int i = 1; i <= ProgramRecords::ChannelCount; ++i) {
        const TimingChannel &c = program.TimingChannels[static_cast<size_t>(i - 1)];
        writeInteger(doc, Timing, indexedKey("On", i), c.OnTime);
        writeInteger(doc, Timing, indexedKey("Off", i), c.OffTime);
        writeInteger(doc, Timing, indexedKey("Blink", i), c.Blink);
        writeInteger(doc, Timing, indexedKey("Runtime", i), c.Total);
        writeBool(doc, Timing, indexedKey("Active", i), c.Active);
    }
    // Erasing [Curve] first keeps keys of a longer earlier curve from staying in the file and
    // being read back as extra steps. [Timing] needs no erase, because all eight channels are
    // always rewritten.
    doc.eraseSection(Curve);
    // The count is clamped to MaxSteps, the same limit read scans, so the file never holds steps
    // that read would ignore.
    const int n = std::min<int>(static_cast<int>(program.CurveSteps.size()), ProgramRecords::MaxSteps);
    for (int k = 1; k <= n; ++k) {
        const CurveStep &s = program.CurveSteps[static_cast<size_t>(k - 1)];
        writeInteger(doc, Curve, indexedKey("Duration", k), s.Duration);
        writeThousandths(doc, Curve, indexedKey("Volt", k), s.Volt);
        writeThousandths(doc, Curve, indexedKey("Ampe", k), s.Amp);
    }
}

}   // namespace ProgramFormat

namespace ProgramFiles {

QString dialogFilter()
{
    return QStringLiteral("timing (*.time);;all files (*)");
}

QString defaultProgramFile(const QString &dataDir)
{
    // An empty folder gives the bare "Default.time". A trailing slash is not doubled.
    if (dataDir.isEmpty() || dataDir.endsWith(QLatin1Char('/')))
        return dataDir + QLatin1String(DefaultName);
    return dataDir + QLatin1Char('/') + QLatin1String(DefaultName);
}

QString withTimeExtension(const QString &path)
{
    // Only the file name is searched for a dot, so a dot in a folder name does not count. "a.Time"
    // is kept as it is, "a.txt" becomes "a.txt.time" and "a" becomes "a.time".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    if (ext.toUpper() == QLatin1String(".TIME"))
        return path;
    return path + QStringLiteral(".time");
}

QString displayName(const QString &path)
{
    return QFileInfo(path).fileName();
}

LoadResult load(const QString &path)
{
    LoadResult result;
    IniDocument doc;
    QString error;
    // Existence is checked first so that a missing file gets its own message rather than a read
    // error.
    if (!QFileInfo::exists(path)) {
        result.error = QStringLiteral("Program not loaded, the file does not exist:\n") + path;
        return result;
    }
    if (!doc.loadFile(path, &error)) {
        result.error = QStringLiteral("Program not loaded, the file could not be read: ") + error + QLatin1Char('\n')
                       + path;
        return result;
    }
    // A readable settings file with neither section is refused. Otherwise it would load as an
    // empty default program, and a later save would write into it.
    if (!doc.hasSection(Timing) && !doc.hasSection(Curve)) {
        result.error = QStringLiteral("Program not loaded, the file holds no [Timing] and no [Curve] section:\n")
                       + path;
        return result;
    }
    result.program = ProgramFormat::read(doc);
    result.ok = true;
    return result;
}

bool save(const QString &path, const ProgramRecords &program, QString *error)
{
    IniDocument doc;
    QString reason;
    // The existing file is read first so that its other sections are written back unchanged.
    if (!doc.loadFile(path, &reason)) {
        if (error)
            *error = QStringLiteral("Program not saved: the existing file could not be read (") + reason
                     + QStringLiteral("), its other contents would be lost.\n") + path;
        return false;
    }
    ProgramFormat::write(doc, program);
    if (!doc.saveFile(path, &reason)) {
        if (error)
            *error = QStringLiteral("Program not saved: ") + reason + QLatin1Char('\n') + path;
        return false;
    }
    return true;
}

}   // namespace ProgramFiles

// ---------------------------------------------------------------------------

ProgramFileActions::ProgramFileActions(ProgramEngine &engine, const QString &dataDir, Hooks hooks)
    : m_engine(engine), m_dataDir(dataDir), m_hooks(std::move(hooks)),
      m_programFile(ProgramFiles::defaultProgramFile(dataDir))
{}

QString ProgramFileActions::overwriteQuestion(const QString &path)
{
    return QStringLiteral("Do you want to overwrite existing file?\n\n") + path;
}

void ProgramFileActions::status(const QString &text)
{
    if (m_hooks.showStatus)
        m_hooks.showStatus(text);
}

void ProgramFileActions::error(const QString &text)
{
    if (m_hooks.reportError)
        m_hooks.reportError(text);
}

bool ProgramFileActions::load()
{
    const QString chosen = m_hooks.chooseOpenFile ? m_hooks.chooseOpenFile() : QString();
    if (chosen.isEmpty())
        return false;
    // A file that is not a program is refused before anything changes, so
    // that a later save does not write over it.
    const ProgramFiles::LoadResult loaded = ProgramFiles::load(chosen);
    if (!loaded.ok) {
        error(loaded.error);
        return false;
    }
    // replaceProgram refuses while a tick is in progress. The file name is taken only after it
    // accepts, so a refusal leaves the current program file unchanged.
    if (!m_engine.replaceProgram(loaded.program)) {
        error(QStringLiteral("Program not loaded, the program is busy; try again."));
        return false;
    }
    m_programFile = chosen;
    if (m_hooks.showCurvePage)
        m_hooks.showCurvePage();
    // The data folder is created if missing; a failure here is not reported.
    if (!m_dataDir.isEmpty())
        QDir().mkpath(m_dataDir);
    if (m_hooks.startNewLogFile)
        m_hooks.startNewLogFile();
    const QString name = ProgramFiles::displayName(chosen);
    if (m_hooks.showProgramName)
        m_hooks.showProgramName(name);
    // replaceProgram runs no tick itself. This tick applies the step that holds the clock and
    // updates outputs and grids.
    m_engine.tick();
    status(QStringLiteral(" Loaded profile: ") + name);
    return true;
}

bool ProgramFileActions::saveAs()
{
    // " Aborted " is shown first, so every early return below leaves that text. Only a successful
    // write replaces it.
    status(QStringLiteral(" Aborted "));
    const QString chosen = m_hooks.chooseSaveFile ? m_hooks.chooseSaveFile() : QString();
    if (chosen.isEmpty())
        return false;
    const QString path = ProgramFiles::withTimeExtension(chosen);
    if (QFileInfo::exists(path)) {
        const bool yes = m_hooks.askOverwrite && m_hooks.askOverwrite(overwriteQuestion(path), overwriteTitle());
        if (!yes)
            return false;
    }
    // A new log file is started as soon as the name is accepted, even if the check or the write
    // below then fails.
    if (m_hooks.startNewLogFile)
        m_hooks.startNewLogFile();
    QString message;
    if (!m_engine.checkForSave(&message)) {
        error(message);
        return false;
    }
    if (!ProgramFiles::save(path, m_engine.records(), &message)) {
        error(message);
        return false;
    }
    m_programFile = path;
    const QString name = ProgramFiles::displayName(path);
    if (m_hooks.showProgramName)
        m_hooks.showProgramName(name);
    status(QStringLiteral(" Saved profile: ") + name);
    return true;
}

bool ProgramFileActions::save()
{
    QString message;
    if (!m_engine.checkForSave(&message)) {
        error(message);
        return false;
    }
    // The default program file lies in the data folder, so the folder is created before writing
    // there.
    if (!m_dataDir.isEmpty())
        QDir().mkpath(m_dataDir);
    if (!ProgramFiles::save(m_programFile, m_engine.records(), &message)) {
        error(message);
        return false;
    }
    status(QStringLiteral(" Saved profile: ") + ProgramFiles::displayName(m_programFile));
    return true;
}
