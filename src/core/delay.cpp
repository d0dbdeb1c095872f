#include "core/delay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

void Delay(std::uint32_t ms)
{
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
    const QDateTime now = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(now.date());
    const double frac = now.time().msecsSinceStartOfDay() / 86400000.0;
    return static_cast<double>(days) + frac;
}
