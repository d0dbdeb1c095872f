// Waiting with a live event loop, and engineering number text.
#include "core/sharedu.h"

#include <QTimer>
#include <QtTest>

#include <clocale>
#include <ctime>

namespace {

// Returns CPU time used by the calling thread only, in microseconds, so time the thread spends
// blocked counts for nothing; seconds are scaled by 1,000,000 and nanoseconds divided by 1000,
// e.g. 2 s plus 3,500,000 ns gives 2,003,500.
std::int64_t threadCpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

// Each private slot is one test run by QTEST_MAIN; a slot ending in _data supplies the rows that
// the slot of the same name without the suffix fetches with QFETCH.
class TestSharedHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Up to 9999 the rows expect four, three, two or one decimals as the value passes 10, 100 and
    // 1000, and each boundary keeps the larger count, so 100 gives "100.000". From 25000 a k, M, G
    // or T suffix appears and the scaled value gets three, two or one decimals. 99999 scales to
    // 99.999, which rounds to "100.00k" without moving to M. T is the last suffix, so 2.5e15
    // scales to 2500 and gets one decimal.
    void formatEng_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0.0000";
        QTest::newRow("0.5") << 0.5 << "0.5000";
        QTest::newRow("tiny") << 0.00001 << "0.0000";
        QTest::newRow("5") << 5.0 << "5.0000";
        QTest::newRow("10 is not above 10") << 10.0 << "10.0000";
        QTest::newRow("10.5") << 10.5 << "10.500";
        QTest::newRow("100") << 100.0 << "100.000";
        QTest::newRow("100.25") << 100.25 << "100.25";
        QTest::newRow("1000") << 1000.0 << "1000.00";
        QTest::newRow("1000.5") << 1000.5 << "1000.5";
        QTest::newRow("9999") << 9999.0 << "9999.0";
        QTest::newRow("25000") << 25000.0 << "25.00k";
        QTest::newRow("99999") << 99999.0 << "100.00k";
        QTest::newRow("150000") << 150000.0 << "150.0k";
        QTest::newRow("2500000") << 2500000.0 << "2.500M";
        QTest::newRow("25e6") << 25e6 << "25.00M";
        QTest::newRow("250e6") << 250e6 << "250.0M";
        QTest::newRow("2.5e9") << 2.5e9 << "2.500G";
        QTest::newRow("2.5e10") << 2.5e10 << "25.00G";
        QTest::newRow("2.5e11") << 2.5e11 << "250.0G";
        QTest::newRow("2.5e12") << 2.5e12 << "2.500T";
        QTest::newRow("2.5e13") << 2.5e13 << "25.00T";
        QTest::newRow("2.5e14") << 2.5e14 << "250.0T";
        QTest::newRow("2.5e15 stays in T") << 2.5e15 << "2500.0T";
        QTest::newRow("-5") << -5.0 << "-5.0000";
        QTest::newRow("-0.5") << -0.5 << "-0.5000";
        QTest::newRow("-10.5") << -10.5 << "-10.500";
        QTest::newRow("-25000") << -25000.0 << "-25.00k";
        QTest::newRow("-2500000") << -2500000.0 << "-2.500M";
    }
    void formatEng()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(FormatEng(x), text);
    }

    // The environment's locale never changes the decimal point.
    void formatEngIgnoresLocale()
    {
        // Tries a locale that uses a comma as its decimal separator, then another; if neither is
        // installed, both calls return null and the comparisons run under the unchanged locale.
        const char *set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        if (!set)
            set = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
        QCOMPARE(FormatEng(10.5), QStringLiteral("10.500"));
        QCOMPARE(FormatEng(25000), QStringLiteral("25.00k"));
        // Puts LC_NUMERIC back to "C" so that later tests in this process format under it.
        std::setlocale(LC_NUMERIC, "C");
    }

    // The "0 counts as 1" row relies on the std::max below, which makes a 0 request wait as long
    // as a 1 ms request.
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
        // Posts the lambda to this object's event queue; it can only run if Delay dispatches
        // posted events while it waits, so handled being true afterwards proves that it does.
        QMetaObject::invokeMethod(this, [&handled] { handled = true; }, Qt::QueuedConnection);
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
        // With a 10 ms interval, 150 ms of waiting would give about 15 timeouts; at least 5 are
        // required, which proves timers fire while Delay waits.
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        Delay(150);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    // The single shot fires about 5 ms into the outer 10 ms wait and calls Delay(40) from inside
    // it. The outer Delay can only return once the inner one has unwound, so the order is fixed
    // and the outer wait lasts longer than 40 ms even though only 10 were asked for.
    void delayNests()
    {
        QStringList order;
        std::int64_t innerStart = 0;
        std::int64_t innerEnd = 0;
        // The lambda captures the locals by reference and uses this as its context object.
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
        // 50,000 µs is 50 ms of CPU allowed over a 200 ms wait; a loop that polled the clock the
        // whole time would use close to 200,000.
        QVERIFY2(cpu < 50000, qPrintable(QStringLiteral("%1 us of CPU").arg(cpu)));
    }
};

// QTEST_MAIN supplies main and the application object whose event loop Delay uses; the moc include
// is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestSharedHelpers)
#include "tst_sharedhelpers.moc"
