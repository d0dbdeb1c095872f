// The ThreadSanitizer build must report a race in our own code, also when one
// side of it runs under Qt's event loop on the GUI thread: the suppressions
// (tests/tsan.supp) may silence Qt's and the C library's own accesses only.
// A child process of this test makes such a race on purpose: a worker thread
// writes a plain shared value without a lock while a timer on the GUI thread
// reads it. (The shared state's locked values cannot be reached without
// their lock any more.) Outside the ThreadSanitizer build there is nothing to
// check.
#include "core/shared_state.h"
#include "core/thread_annotations.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <cstring>

namespace {

const char *const ChildArgument = "--race-child";

// Written by a worker and read on the GUI thread with no lock: the fault.
double RacedVolt = 0;

int RaceChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ResetSharedState();
    QThread *writer = QThread::create([] {
        for (int i = 0; i < 100; ++i) {
            RacedVolt = i;   // no lock: the fault
            QThread::msleep(2);
        }
    });
    double seen = 0;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&seen] { seen += RacedVolt; });
    reader.start(1);
    writer->start();
    QTimer::singleShot(400, &app, &QCoreApplication::quit);
    app.exec();
    writer->wait();
    delete writer;
    return seen >= 0 ? 0 : 1;
}

}   // namespace

class TestThreadChecker : public QObject
{
    Q_OBJECT
private slots:
    void raceUnderTheEventLoopIsReported()
    {
#ifndef VARDIX_THREAD_SANITIZER
        QSKIP("only the ThreadSanitizer build checks this");
#else
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ChildArgument)});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(err.contains("WARNING: ThreadSanitizer: data race"), err.constData());
        QVERIFY2(err.contains("RaceChild"), err.constData());
        QCOMPARE(child.exitCode(), 66);   // the checker's exit code after a report
#endif
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], ChildArgument) == 0)
        return RaceChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestThreadChecker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thread_checker.moc"
