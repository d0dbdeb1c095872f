// Waiting with a live event loop.
#include "core/delay.h"

#include <QTimer>
#include <QtTest>

#include <ctime>

namespace {

std::int64_t threadCpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}   // namespace

class TestDelay : public QObject
{
    Q_OBJECT

private slots:
    void delayWaitsAndProcessesEvents_data()
    {
        QTest::addColumn<uint>("ms");
        QTest::newRow("0 counts as 1") << 0u;
        QTest::newRow("1") << 1u;
        QTest::newRow("7") << 7u;
        QTest::newRow("60") << 60u;
    }
    void delayWaitsAndProcessesEvents()
    {
        QFETCH(uint, ms);
        bool handled = false;
        QMetaObject::invokeMethod(
            this, [&handled] { handled = true; }, Qt::QueuedConnection);
        const std::int64_t before = TickMs();
        Delay(ms);
        const std::int64_t after = TickMs();
        QVERIFY(handled);
        // Returns only once the tick counter is past start + ms.
        QVERIFY2(after > before + std::max<uint>(ms, 1), qPrintable(QString::number(after - before)));
        // ... and not much later.
        QVERIFY2(after - before < std::int64_t(ms) + 200, qPrintable(QString::number(after - before)));
    }

    void timerTicksDuringDelay()
    {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        Delay(150);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    void delayNests()
    {
        QStringList order;
        std::int64_t innerStart = 0;
        std::int64_t innerEnd = 0;
        QTimer::singleShot(5, this, [&] {
            order << "inner start";
            innerStart = TickMs();
            Delay(40);
            innerEnd = TickMs();
            order << "inner end";
        });
        const std::int64_t outerStart = TickMs();
        Delay(10);
        const std::int64_t outerEnd = TickMs();
        order << "outer end";
        QCOMPARE(order, QStringList({"inner start", "inner end", "outer end"}));
        QVERIFY(innerEnd > innerStart + 40);
        QVERIFY(outerEnd > outerStart + 10);
    }

    // Waiting sleeps in the event loop; it does not spin a core.
    void delayDoesNotSpin()
    {
        const std::int64_t cpuBefore = threadCpuMicros();
        const std::int64_t before = TickMs();
        Delay(200);
        const std::int64_t cpu = threadCpuMicros() - cpuBefore;
        QVERIFY(TickMs() > before + 200);
        QVERIFY2(cpu < 50000, qPrintable(QStringLiteral("%1 us of CPU").arg(cpu)));
    }

    // The local date-time as days since 1899-12-30 agrees with the
    // calendar, also when asked again within the same quarter hour.
    void nowDateTimeIsLocalTime()
    {
        for (int i = 0; i < 3; ++i) {
            const QDateTime before = QDateTime::currentDateTime();
            const TDateTime now = NowDateTime();
            const QDateTime after = QDateTime::currentDateTime();
            auto days = [](const QDateTime &t) {
                return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
            };
            QVERIFY2(now >= days(before) - 1e-9 && now <= days(after) + 1e-9,
                     qPrintable(QString::number(now, 'f', 9) + QLatin1Char(' ')
                                + QString::number(days(before), 'f', 9)));
            QTest::qWait(5);
        }
    }

    // Once the application is quitting, nested event loops return at once;
    // waiting (the close path waits) still keeps handling events and still
    // does not spin. Qt keeps the quitting state until its main loop runs
    // again, so this case comes last.
    void delayDoesNotSpinWhileQuitting()
    {
        bool timerRan = false;
        QTimer::singleShot(50, [&] { timerRan = true; });
        QCoreApplication::exit(0);
        QEventLoop probe;
        QCOMPARE(probe.exec(), -1);   // the quitting state this case is about
        const std::int64_t cpuBefore = threadCpuMicros();
        const std::int64_t before = TickMs();
        Delay(200);
        const std::int64_t cpu = threadCpuMicros() - cpuBefore;
        QVERIFY(TickMs() > before + 200);
        QVERIFY(timerRan);
        QVERIFY2(cpu < 50000, qPrintable(QStringLiteral("%1 us of CPU").arg(cpu)));
    }
};

QTEST_MAIN(TestDelay)
#include "tst_delay.moc"
