// A fake power supply to try the controller by hand:
//   fakeunit_server --port 8462 --model cp
// Models: plain, cp, psc, p150, p300, wrong, silent, slave.
// Listens on 127.0.0.1 only and prints every line it receives.
#include "fakeunit.h"

#include <QCoreApplication>
#include <QStringList>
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
        } else {
            std::fprintf(stderr, "usage: fakeunit_server [--port N] [--model plain|cp|psc|p150|p300|wrong|silent|slave]\n");
            return 2;
        }
    }
    FakeUnit unit(FakeUnit::preset(model));
    if (!unit.start(port)) {
        std::fprintf(stderr, "fakeunit_server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("fake unit (%s) listening on 127.0.0.1:%d\n", model.toLocal8Bit().constData(), unit.port());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    qsizetype shown = 0;
    while (!stopRequested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const QStringList lines = unit.lines();
        for (; shown < lines.size(); ++shown)
            std::printf("> %s\n", lines.at(shown).toLocal8Bit().constData());
        std::fflush(stdout);
    }
    unit.stop();
    return 0;
}
