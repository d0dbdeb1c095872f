#include "core/sharedu.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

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
        loop.exec();
    }
}

QString FormatEng(double x)
{
    const double a = std::fabs(x);
    int precision = 4;
    double v = x;
    const char *suffix = "";
    int width = 6;
    struct Step { double threshold; int precision; double scale; const char *suffix; int width; };
    static constexpr Step steps[] = {
        {10, 3, 1, "", 6},
        {100, 2, 1, "", 6},
        {1000, 1, 1, "", 6},
        {9999, 2, 1e-3, "k", 0},
        {99999, 1, 1e-3, "k", 0},
        {999999, 3, 1e-6, "M", 0},
        {9999999, 2, 1e-6, "M", 0},
        {99999999, 1, 1e-6, "M", 0},
        {999999999, 3, 1e-9, "G", 0},
        {9999999999.0, 2, 1e-9, "G", 0},
        {99999999999.0, 1, 1e-9, "G", 0},
        {999999999999.0, 3, 1e-12, "T", 0},
        {9999999999999.0, 2, 1e-12, "T", 0},
        {99999999999999.0, 1, 1e-12, "T", 0},
    };
    for (const Step &s : steps) {
        if (a > s.threshold) {
            precision = s.precision;
            v = x * s.scale;
            suffix = s.suffix;
            width = s.width;
        }
    }
    QString text = QString::number(v, 'f', precision);
    if (text.size() < width)
        text = QString(width - text.size(), QLatin1Char(' ')) + text;
    return text + QLatin1String(suffix);
}
