// A fake power supply to try the controller by hand:
//   fakeunit_server --port 8462 --model cp [--ramp]
// Models: plain, cp, psc, p150, p300, wrong, silent, slave. With --ramp the
// measured voltage and current move in slow waves (output on), so that the
// displays, the graph and the measurement files have something to show.
// Listens on 127.0.0.1 only and prints every line it receives.
#include "fakeunit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = 8462;
    QString model = QStringLiteral("plain");
    bool ramp = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        auto value = [&](const QString &name) -> QString {
            if (a.startsWith(name + u'='))
                return a.mid(name.size() + 1);
            if (a == name && i + 1 < args.size())
                return args.at(++i);
            return {};
        };
        if (a.startsWith(QLatin1String("--port"))) {
            bool ok = false;
            port = value(QStringLiteral("--port")).toInt(&ok);
            if (!ok || port < 1 || port > 65535) {
                std::fprintf(stderr, "fakeunit_server: the port must be 1..65535\n");
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--model"))) {
            model = value(QStringLiteral("--model"));
        } else if (a == QLatin1String("--ramp")) {
            ramp = true;
        } else {
            std::fprintf(stderr, "usage: fakeunit_server [--port N] [--model plain|cp|psc|p150|p300|wrong|silent|slave] [--ramp]\n");
            return 2;
        }
    }
    FakeUnitConfig config = FakeUnit::preset(model);
    if (ramp)
        config.regA = QStringLiteral("8192");   // output on
    FakeUnit unit(config);
    if (!unit.start(port)) {
        std::fprintf(stderr, "fakeunit_server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("fake unit (%s) listening on 127.0.0.1:%d\n", model.toLocal8Bit().constData(), unit.port());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    qsizetype shown = 0;
    QElapsedTimer clock;
    clock.start();
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ramp) {
            const double t = clock.elapsed() / 1000.0;
            unit.modify([t](FakeUnitConfig &c) {
                c.volt = QString::number(12.0 + 3.0 * std::sin(t * 0.5), 'f', 3);
                c.amp = QString::number(1.5 + 0.5 * std::cos(t * 0.8), 'f', 3);
            });
        }
        const QStringList lines = unit.lines();
        for (; shown < lines.size(); ++shown)
            std::printf("> %s\n", lines.at(shown).toLocal8Bit().constData());
        std::fflush(stdout);
    }
    unit.stop();
    return 0;
}
