// The program's end while it records: the whole program runs (ProgramMain
// with -a 127.0.0.1 -p <port> -f -c) against the fake unit in fast mode with
// a sample at every shown poll (SaveMeasEvery=0 in the settings file); the
// main window is closed while samples pile up. The program ends only after
// the last writer has reported: the measurement file holds every stored
// sample, each row whole, and no writer thread outlives the windows.
// Runs only inside a private network namespace.
#include "app/startup.h"
#include "core/folders.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "recording/measurement_file.h"
#include "recording/sample_buffer.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

bool running = false;
bool closed = false;
// What the recorder reported with its last batch.
std::int64_t reportedRows = -1;
std::int64_t reportedStored = -1;
std::int64_t reportedDropped = -1;
std::int64_t batches = 0;
std::int64_t failed = 0;
bool reportWhileRunning = true;   // every report came while ProgramMain still ran

void WatchAndClose()
{
    if (!running)
        return;
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        static bool connected = false;
        if (!PsuFrontpF || !PsuFrontpF->Recording)
            return;
        MeasurementRecorder *rec = PsuFrontpF->Recording->recorder();
        if (!connected) {
            connected = true;
            QObject::connect(rec, &MeasurementRecorder::batchDone, rec, [rec](const MeasurementWriteResult &r) {
                reportedRows = rec->rowsWritten();
                reportedStored = rec->samples().storedTotal();
                reportedDropped = rec->samples().droppedTotal();
                ++batches;
                failed += r.ok ? 0 : 1;
                reportWhileRunning = reportWhileRunning && running;
            });
        }
        // A large last batch: the writer is still busy when the window goes.
        if (rec->samples().size() < 800)
            return;
        poll->stop();
        AnswerNextBox(QMessageBox::Yes);   // "Do you want to close?"
        closed = true;
        PsuFrontpF->close();
    });
    poll->start(20);
    FailAfter(60000, "the program did not end within 60 s");
}

}   // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchAndClose)

int main(int, char **)
{
    QTemporaryDir home;
    if (const int rc = StartProgramTest(home); rc >= 0)
        return rc;
    // The settings file: a sample at every shown poll.
    InitDirectories();
    QDir().mkpath(Folders.ConfigDir);
    if (!WriteFileBytes(Folders.ConfigDir + IniFileName, "[Device]\nSaveMeasEvery=0\n"))
        return 1;

    FakeUnit unit(FakeUnit::preset(QStringLiteral("plain")));
    if (!unit.start())
        return 1;

    const QByteArray port = QByteArray::number(unit.port());
    char program[] = "vardix";
    char address[] = "-a";
    char loopback[] = "127.0.0.1";
    char portOption[] = "-p";
    QByteArray portText = port;
    char fast[] = "-f";
    char connect[] = "-c";
    char *argv[] = {program, address, loopback, portOption, portText.data(), fast, connect, nullptr};
    int argc = 7;
    running = true;
    const int rc = ProgramMain(argc, argv);
    running = false;

    const QString name = Folders.DataDir + QStringLiteral("Measured/1234/") + MeasurementFileStamp(Folders.AppStartTime)
                         + QStringLiteral(".txt");
    const QByteArray file = ReadFileBytes(name);
    const QList<QByteArray> lines = file.split('\n');
    bool whole = file.endsWith('\n') && lines.size() > 5;
    for (int i = 4; whole && i < lines.size() - 1; ++i)
        whole = lines.at(i).count('\t') == 3 && lines.at(i).endsWith("\t0");
    const std::int64_t rows = lines.size() - 5;

    bool ok = CheckLine(rc == 0, "the program ends normally");
    ok &= CheckLine(closed, "the main window was closed while samples were stored");
    ok &= CheckLine(batches >= 1 && failed == 0, "every writer reported success");
    ok &= CheckLine(reportWhileRunning, "the writers reported before the program ended");
    ok &= CheckLine(reportedDropped == 0, "no sample was dropped");
    ok &= CheckLine(reportedRows == reportedStored, "rows written equal samples stored");
    ok &= CheckLine(whole, "every row of the file is whole");
    ok &= CheckLine(rows == reportedRows, "the file holds every row written");
    std::printf("stored %lld, rows in the file %lld, batches %lld\n", static_cast<long long>(reportedStored),
                static_cast<long long>(rows), static_cast<long long>(batches));
    return ok ? 0 : 1;
}
