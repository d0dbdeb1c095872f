// Recording area of the main window: log file lines and measurement files.
#include "panel/front_recording.h"

#include "core/delay.h"
#include "core/dialogs.h"
#include "core/router.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_services.h"
#include "recording/sample_buffer.h"

#include <QLabel>
#include <QMessageBox>

#include <cstdio>

// The recorder works only through these hooks, which read the shared records each time they are
// called.
FrontRecording::FrontRecording(QObject *parent, FrontServices &services, const Widgets &widgets)
    : QObject(parent), m_services(services), m_ui(widgets)
{
    MeasurementRecorder::Hooks hooks;
    hooks.connected = [this] { return m_services.IsConnected(); };
    // The setting is read with load(), the same atomic read TakePoll relies on.
    hooks.saveMeasEvery = [] { return Settings.SaveMeasEvery.load(); };
    hooks.target = [] {
        SaveTarget t;
        t.dataDir = Folders.DataDir;
        t.dirForSN = Settings.DirForSN;
        t.windowTitle = Windows->WindowTitle;
        t.appStartTime = Folders.AppStartTime;
        // Serial number, IDN and PUD texts are copied under one lock, so a save target never mixes
        // two sessions' values.
        WithSessionLock([&t](const SessionGuardedRecord &locked) {
            t.serialText = locked.SerialText;
            t.idn = locked.IdnText;
            t.pud = locked.PudText;
        });
        return t;
    };
    hooks.log = [](const QString &text) {
        if (psucomf)
            psucomf->AddLog(text);
    };
    hooks.status = [this](const QString &text) { m_services.SetStatusText(text); };
    hooks.warn = [this](const QString &text) {
        // While m_quiet is set, warnings go to the log and to stderr instead of a modal box.
        if (m_quiet)
            noteQuietly(text);
        else
            ShowWarningBox(text);
    };
    m_recorder = std::make_unique<MeasurementRecorder>(hooks, Folders.AppStartTick);

    Toolkit::bindClick(m_ui.outindpan, [this] { outindpanClick(); });
    m_selprgl = m_ui.selprgl;
    // The label is watched only for double clicks, which write a log line at once.
    m_selprgl->installEventFilter(this);
    // The log interval is reset by the window once its displays were filled.
}

FrontRecording::~FrontRecording()
{
    // The writers never wait for this thread: waiting for them cannot
    // deadlock. The program's end has normally waited already.
    m_recorder.reset();
}

bool FrontRecording::eventFilter(QObject *watched, QEvent *event)
{
    // Always returns false, so the label still receives every event.
    if (watched == m_selprgl && event->type() == QEvent::MouseButtonDblClick)
        Router::guarded([this] { selprglDblClick(); });
    return false;
}

// ---------------------------------------------------------------------------
// Log file
// ---------------------------------------------------------------------------
void FrontRecording::TakePoll(double volt, double amp, std::int32_t dioPattern, std::int32_t statRegA,
                              std::int32_t statRegB)
{
    // Every poll goes into the log interval; measurement samples are kept only while SaveMeasEvery
    // is 0 or more.
    m_logFile.interval.add(volt, amp, dioPattern);
    // Register A fills the low 16 bits and register B the high ones: A 3 and B 2 give 3 + 2 ×
    // 65536 = 131075.
    if (Settings.SaveMeasEvery >= 0)
        m_recorder->AddMeasurementSample(static_cast<std::uint32_t>(statRegA)
                                             + static_cast<std::uint32_t>(statRegB) * 65536u,
                                         volt, amp);
}

std::int64_t FrontRecording::runSeconds() const
{
    return SessionValuesCopy().RunSeconds;
}

LogFile::Context FrontRecording::logContext() const
{
    LogFile::Context c;
    c.dataDir = Folders.DataDir;
    c.logFileTime = ProgramState->LogFileTime;
    c.now = NowDateTime();
    c.header.programFile = ProgramState->ProgramFile;
    c.header.title = Windows->TitleText;
    c.header.host = psucomf ? psucomf->HostText() : QString();
    WithSessionLock([&c](const SessionGuardedRecord &locked) {
        c.header.idn = locked.IdnText;
        c.header.pud = locked.PudText;
    });
    return c;
}

void FrontRecording::showLogOutcome(const LogLineOutcome &out)
{
    switch (out.kind) {
    case LogLineOutcome::Skipped:
        return;
    case LogLineOutcome::Created:
        if (psucomf)
            psucomf->AddLog(LogCreatedNotice(out.fileName));
        break;
    case LogLineOutcome::Appended:
        break;
    case LogLineOutcome::Failed: {
        if (m_quiet) {
            noteQuietly(out.error);
            break;
        }
        // A plain box with the application's title (not the warning box).
        QMessageBox box(QMessageBox::NoIcon, Windows->ApplicationTitle, out.error, QMessageBox::Ok,
                        m_services.DialogParent());
        box.setObjectName(QStringLiteral("logfileerror"));
        box.exec();
        break;
    }
    }
}

void FrontRecording::WriteLogLine()
{
    const std::int64_t seconds = runSeconds();
    // At most one line per run second: a second poll within the same second returns here.
    if (seconds == m_logFile.lastLogSecond)
        return;
    m_services.SetStatusText(LogWritingStatusText);
    showLogOutcome(m_logFile.writeLine(seconds, logContext()));
}

void FrontRecording::WriteClosingLogLine()
{
    // The closing line is always attempted; the status text changes only when a line was actually
    // written or tried.
    const LogLineOutcome out = m_logFile.closingLine(runSeconds(), logContext());
    if (out.kind != LogLineOutcome::Skipped)
        m_services.SetStatusText(LogWritingStatusText);
    showLogOutcome(out);
}

void FrontRecording::noteQuietly(const QString &text) const
{
    if (psucomf)
        psucomf->AddLog(text);
    // Each quiet note also goes to stderr with a fixed prefix and is flushed at once.
    std::fprintf(stderr, "vardix: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void FrontRecording::selprglDblClick()
{
    // The second of the last line moves on by one: the line is written now
    // unless that happens to be the clock's current second.
    m_logFile.lastLogSecond += 1;
    // Example: last line at second 41 and clock at 45 makes lastLogSecond 42 and the line is
    // written; with the clock at 42 it is skipped.
    WriteLogLine();
}

// ---------------------------------------------------------------------------
// Measurement files
// ---------------------------------------------------------------------------
void FrontRecording::outindpanClick()
{
    // The returned code selects the status text; the repaint draws the status bar before the 100
    // ms Delay.
    const int code = m_recorder->SaveMeasurements();
    m_services.SetStatusText(MeasurementStatusText(code));
    m_ui.frontstb->repaint();
    Delay(100);
}

void FrontRecording::SessionReady()
{
    m_recorder->SessionReady();
}

void FrontRecording::FlushAtDisconnect()
{
    m_recorder->FlushAtDisconnect();
}

void FrontRecording::WaitForWriters(int ms)
{
    m_recorder->waitForWriters(ms);
}

void FrontRecording::FinishWriters(int ms)
{
    // Pending samples are flushed first, and then the writers get up to ms milliseconds to finish.
    if (!m_recorder->samples().empty())
        m_recorder->FlushAtDisconnect(ms);
    m_recorder->waitForWriters(ms);
}
