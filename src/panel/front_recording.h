// Recording area of the main window: the log file's interval statistics and
// its lines, and the measurement samples with their files.
//
// It owns the log file's writer (LogFile, with the interval accumulators)
// and the sample buffer with its writer threads (MeasurementRecorder), and
// connects them to the window: the status bar, the communication log, the
// message boxes, the connection state and the unit's identity.
//
// Who calls what:
//   UpdateDisplays        TakePoll once per shown poll: the measurement goes
//                         into the log interval, then (SaveMeasEvery >= 0)
//                         to the measurement files' samples
//   the main timer        WriteLogLine on every tick at which
//                         LogFile::lineDue(RunSeconds) holds (the method
//                         itself writes a second only once)
//   selprgl double-click  selprglDblClick (a line at once)
//   outindpan click       outindpanClick (the samples go to their file)
//   FE_SESSION_READY      SessionReady (through ApplyDeviceCapabilities)
//   ShowDisconnected      FlushAtDisconnect
//   the program's end     WaitForWriters, then FinishWriters after the
//                         sessions have ended; on a signal also
//                         SetQuiet and WriteClosingLogLine
#pragma once

#include "recording/log_file.h"

#include <QObject>
#include <cstdint>
#include <memory>

class FrontServices;
class MeasurementRecorder;
class QLabel;
class TPanel;
class TStatusLine;

class FrontRecording : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        TStatusLine *frontstb = nullptr;
        TPanel *outindpan = nullptr;
        QLabel *selprgl = nullptr;
    };

    // Binds outindpan and the double-click on selprgl; the interval starts
    // empty (the main window's statistics start).
    FrontRecording(QObject *parent, FrontServices &services, const Widgets &widgets);
    ~FrontRecording() override;

    // ---- Each shown poll ------------------------------------------------------
    // The voltage, the shown current, the digital-output pattern and the two
    // status registers of one shown measurement: first into the log file's
    // interval (the flags take the pattern shifted by 16), then, when
    // SaveMeasEvery >= 0, as a measurement sample (status = register A +
    // register B * 65536), stored when it is due.
    void TakePoll(double volt, double amp, std::int32_t dioPattern, std::int32_t statRegA, std::int32_t statRegB);

    // ---- Log file ----------------------------------------------------------
    // The line of the program clock's current second: the main timer calls it
    // on each tick at which LogFile::lineDue(RunSeconds) holds. Nothing
    // happens when that second has had its line (written or attempted).
    // Shows " Writing data to log file", the notice "Log to file: ..." in the
    // communication log when the file was created, and a message box when
    // the file could not be written (the interval then goes on growing).
    void WriteLogLine();
    // Double-click on the program's name: a line at once.
    void selprglDblClick();
    // The program's end: the interval since the last line goes to the log
    // file now when it holds a measurement, whatever the program clock says.
    void WriteClosingLogLine();

    LogFile &logFile() { return m_logFile; }
    const LogInterval &logInterval() const { return m_logFile.interval; }

    // ---- Measurement files ---------------------------------------------------
    // Output indicator click: the samples go to their file now; the status
    // bar shows the code.
    void outindpanClick();
    // A session is ready: the first flush falls due 66 s later.
    void SessionReady();
    // The unit is gone: whatever is stored goes to the file. The status bar
    // shows the code (-4 when nothing was stored).
    void FlushAtDisconnect();
    // Waits (events processed) until every writer has reported, at most ms.
    void WaitForWriters(int ms);
    // The program's end, after the sessions: samples still stored are
    // written and every writer is waited for, so that no file is cut short.
    void FinishWriters(int ms);

    // An end without a user (a signal ends the program): file errors go to
    // the communication log and the standard error instead of boxes that
    // would wait for somebody.
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    bool Quiet() const { return m_quiet; }

    MeasurementRecorder *recorder() const { return m_recorder.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LogFile::Context logContext() const;
    void showLogOutcome(const LogLineOutcome &outcome);
    void noteQuietly(const QString &text) const;
    std::int64_t runSeconds() const;

    FrontServices &m_services;
    const Widgets m_ui;
    QLabel *m_selprgl = nullptr;
    LogFile m_logFile;
    std::unique_ptr<MeasurementRecorder> m_recorder;
    bool m_quiet = false;
};
