// The program's end on a signal, seen from inside: the whole program runs
// (ProgramMain with -a 127.0.0.1 -p <port> -c) against the fake unit with a
// sample at every shown poll (SaveMeasEvery=0). Once samples are stored the
// process sends itself SIGTERM; while the end runs ("System Shut Down..." in
// the status bar) SIGTERM and SIGINT come again and are only noted. The
// program asks nothing (no box is answered: one would hang the test), the
// unit receives its end sequence, every stored sample reaches the file, the
// log file gets the interval, and ProgramMain returns 0.
// Runs only inside a private network namespace.
#include "app/startup.h"
#include "core/folders.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "recording/measurement_file.h"
#include "recording/sample_buffer.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Only true while ProgramMain runs, so the startup hook installs its poll only in the application
// that ProgramMain creates, not in any the test setup may create.
bool running = false;
// Set once the first SIGTERM is sent, so the poll never sends it again.
bool signalled = false;
// Guards the repeated SIGTERM and SIGINT so they go out only at the first "System Shut Down..."
// text, even if the status line shows it again.
bool secondSignal = false;
// Becomes true if any modal widget is active on any poll; the test requires it to stay false.
bool boxSeen = false;
// Every text set on the status line, in order; the checks look for the shut-down text and for the
// measurement status text after it.
QStringList statusTexts;
// Snapshot of the communication log, taken when the end starts while that window still exists.
QString commLogAtTheEnd;
// Stays -1 until the signal, which makes the ">= 20" check fail if no signal was sent.
std::int64_t storedAtSignal = -1;
// These three are overwritten on each batchDone, so they end up holding the last batch's totals;
// -1 means no batch reported.
std::int64_t stored = -1;
std::int64_t rowsWritten = -1;
std::int64_t dropped = -1;

void SignalOnceRecording()
{
    if (!running)
        return;
    auto *poll = new QTimer(QCoreApplication::instance());
    // Polls every 10 ms: waits for the main window and its recorder, hooks the signals once, then
    // sends SIGTERM once.
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        // Static, so the two connections below are made only once per process.
        static bool hooked = false;
        if (!PsuFrontpF || !PsuFrontpF->Recording)
            return;
        MeasurementRecorder *rec = PsuFrontpF->Recording->recorder();
        if (!hooked) {
            hooked = true;
            // The main window is the context object, so this connection goes away together with
            // the window.
            QObject::connect(PsuFrontpF->form().frontstb, &TStatusLine::textSet, PsuFrontpF, [](const QString &text) {
                statusTexts << text;
                // At the start of the end: keep the communication log, then raise SIGTERM and
                // SIGINT again; the later checks for return code 0 and the end sequence show they
                // were only noted.
                if (text == QLatin1String("System Shut Down...") && !secondSignal) {
                    secondSignal = true;
                    if (psucomf)
                        commLogAtTheEnd = psucomf->ui->LogMemo->toPlainText();
                    ::kill(::getpid(), SIGTERM);
                    ::kill(::getpid(), SIGINT);
                }
            });
            // The recorder is the context, so the totals are read on the recorder's own thread
            // affinity while it still exists.
            QObject::connect(rec, &MeasurementRecorder::batchDone, rec, [rec](const MeasurementWriteResult &) {
                stored = rec->samples().storedTotal();
                rowsWritten = rec->rowsWritten();
                dropped = rec->samples().droppedTotal();
            });
        }
        // Any box would wait for a user.
        if (QApplication::activeModalWidget())
            boxSeen = true;
        // Waits until the unit is connected and at least 20 samples sit in the buffer before the
        // single SIGTERM.
        if (signalled || !PsuFrontpF->IsConnected() || rec->samples().size() < 20)
            return;
        signalled = true;
        // Taken before the signal; the final stored total must be at least this.
        storedAtSignal = rec->samples().storedTotal();
        ::kill(::getpid(), SIGTERM);
    });
    poll->start(10);
    FailAfter(60000, "the program did not end within 60 s");
}

}   // namespace

// Qt calls this each time a QCoreApplication is constructed, which is how the poll gets inside
// ProgramMain.
Q_COREAPP_STARTUP_FUNCTION(SignalOnceRecording)

int main(int, char **)
{
    QTemporaryDir home;
    // A non-negative code ends the test at once; a negative one lets it go on.
    if (const int rc = StartProgramTest(home); rc >= 0)
        return rc;
    InitDirectories();
    QDir().mkpath(Folders.ConfigDir);
    // Written before ProgramMain so that the program loads SaveMeasEvery=0 when it starts.
    if (!WriteFileBytes(Folders.ConfigDir + IniFileName, "[Device]\nSaveMeasEvery=0\n"))
        return 1;

    FakeUnitConfig cfg = FakeUnit::preset(QStringLiteral("plain"));
    // Fixed readings, so each file row must end "\t7.500\t0.500\t0" and the log line shows 7.50
    // and 0.50.
    cfg.volt = QStringLiteral("7.5");
    cfg.amp = QStringLiteral("0.5");
    FakeUnit unit(cfg);
    if (!unit.start())
        return 1;

    char program[] = "vardix";
    char address[] = "-a";
    char loopback[] = "127.0.0.1";
    char portOption[] = "-p";
    QByteArray portText = QByteArray::number(unit.port());
    char connect[] = "-c";
    char *argv[] = {program, address, loopback, portOption, portText.data(), connect, nullptr};
    // argc counts the six arguments without the trailing nullptr; unlike the recording test there
    // is no -f here.
    int argc = 6;
    running = true;
    const int rc = ProgramMain(argc, argv);
    running = false;

    const QString name = Folders.DataDir + QStringLiteral("Measured/1234/") + MeasurementFileStamp(Folders.AppStartTime)
                         + QStringLiteral(".txt");
    const QList<QByteArray> lines = ReadFileBytes(name).split('\n');
    // Four header lines plus the empty piece after the final newline; e.g. 8 pieces leave 3 rows,
    // at indexes 4 to 6.
    const std::int64_t rows = lines.size() - 5;
    // An empty last piece means the file ends in a newline; more than 5 pieces means at least one
    // row.
    bool whole = lines.size() > 5 && lines.last().isEmpty();
    for (int i = 4; whole && i < lines.size() - 1; ++i)
        whole = lines.at(i).endsWith("\t7.500\t0.500\t0");
    // Exactly one log file is expected; otherwise logLines stays empty and the interval check
    // fails.
    const QStringList logs = QDir(Folders.DataDir + QStringLiteral("data")).entryList(QDir::Files);
    const QList<QByteArray> logLines =
        logs.size() == 1 ? ReadFileBytes(Folders.DataDir + QStringLiteral("data/") + logs.first()).split('\n')
                         : QList<QByteArray>();
    // -1 when the shut-down text never appeared; the next checks test for that first.
    const qsizetype shutDown = statusTexts.indexOf(QStringLiteral("System Shut Down..."));

    bool ok = CheckLine(rc == 0, "ProgramMain returns 0");
    ok &= CheckLine(signalled && secondSignal,
                    "SIGTERM while connected and recording, SIGTERM and SIGINT while ending");
    ok &= CheckLine(!boxSeen, "no box was shown");
    ok &= CheckLine(shutDown >= 0, "the status bar said \"System Shut Down...\"");
    // Searching from the shut-down index requires the measurement status text to come after it,
    // not before.
    ok &= CheckLine(shutDown >= 0 && statusTexts.indexOf(MeasurementStatusText(1), shutDown) > shutDown,
                    "then the samples went to their file (code 1)");
    ok &= CheckLine(commLogAtTheEnd.contains(QStringLiteral("End of the program: SIGTERM")),
                    "the communication log names the signal");
    ok &= CheckLine(AfterLastPoll(unit.lines())
                        == QStringList{"prog:sel:sta stop", "SYST:COM:WAT STOP",
                                       "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"},
                    "the unit received its end sequence after the last poll");
    ok &= CheckLine(stored >= storedAtSignal && storedAtSignal >= 20, "the samples up to the signal were stored");
    ok &= CheckLine(dropped == 0 && rowsWritten == stored, "every stored sample was written");
    ok &= CheckLine(whole && rows == stored, "the file holds every row, each whole");
    // Eight pieces including the empty one after the final newline; index 6 is the last written
    // line, the interval.
    ok &= CheckLine(logLines.size() == 8 && logLines.at(6).endsWith("\t7.50\t7.50\t7.50\t0.50\t0.50\t0.50\t0"),
                    "the log file holds the interval");
    // Printed whether the test passes or not, to show what the unit received and which status
    // texts appeared.
    std::printf("after the last poll: %s\n", qPrintable(AfterLastPoll(unit.lines()).join(QStringLiteral(" | "))));
    std::printf("stored %lld at the signal, %lld in all, rows in the file %lld; status: %s\n",
                static_cast<long long>(storedAtSignal), static_cast<long long>(stored), static_cast<long long>(rows),
                qPrintable(statusTexts.join(QStringLiteral(" | "))));
    return ok ? 0 : 1;
}
