#include "core/delay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>

void Delay(std::uint32_t ms)
{
    Q_ASSERT_X(!GuardedLockHeld(), "Delay", "a wait started holding a guarded lock");
    if (ms == 0)
        ms = 1;
    const std::int64_t deadline = TickMs() + ms;
    if (!QCoreApplication::instance()) {
        while (TickMs() <= deadline)
            QThread::msleep(1);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Sleep in the event loop until the deadline has passed: events are
    // handled as they come, and the core is not spun.
    while (TickMs() <= deadline) {
        // Wake-ups of at most a minute keep the interval within int.
        const std::int64_t wait = std::min<std::int64_t>(deadline - TickMs() + 1, 60000);
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(wait), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        if (loop.exec() < 0) {
            // The application is quitting: a nested loop returns at once.
            // Handle what is waiting and sleep a little instead of spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::msleep(static_cast<unsigned long>(std::min<std::int64_t>(wait, 2)));
        }
    }
}

std::int64_t TickMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that the first tick is not 0 (0 is used as "never").
    return timer.elapsed() + 1000000;
}

TDateTime NowDateTime()
{
    // Finding the local offset reads the zone information (a file check on
    // every call), so it is looked up once per quarter hour of UTC: every
    // zone's offsets, and so the instants at which they change, are whole
    // quarter hours.
    constexpr qint64 QuarterHourMs = 15 * 60 * 1000;
    constexpr qint64 DayMs = 86400000;
    constexpr qint64 UnixEpochDay = 25569;   // 1970-01-01 counted from 1899-12-30
    static std::atomic<qint64> cachedQuarter{std::numeric_limits<qint64>::min()};
    static std::atomic<int> cachedOffsetS{0};

    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 quarter = utcMs >= 0 ? utcMs / QuarterHourMs : (utcMs - QuarterHourMs + 1) / QuarterHourMs;
    int offsetS;
    if (cachedQuarter.load(std::memory_order_acquire) == quarter) {
        offsetS = cachedOffsetS.load(std::memory_order_relaxed);
    } else {
        offsetS = QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc();
        cachedOffsetS.store(offsetS, std::memory_order_relaxed);
        cachedQuarter.store(quarter, std::memory_order_release);
    }
    const qint64 localMs = utcMs + qint64(offsetS) * 1000;
    const qint64 days = localMs >= 0 ? localMs / DayMs : (localMs - DayMs + 1) / DayMs;
    const qint64 msOfDay = localMs - days * DayMs;
    return static_cast<double>(days + UnixEpochDay) + static_cast<double>(msOfDay) / double(DayMs);
}
