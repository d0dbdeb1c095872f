// A fake power supply to try the controller by hand:
//   fakeunit_server --port 8462 --model cp [--ramp]
//   fakeunit_server --port 8462 --web-port 8080 --web-mode page
// Models: plain, cp, psc, p150, p300, wrong, silent, slave. With --ramp the
// measured voltage and current move in slow waves (output on), so that the
// displays, the graph and the measurement files have something to show.
// With --web-port it also serves the unit's web status page on that port;
// --web-mode: page (default), pieces, stream (never ends), stall (never
// answers), early (closes in the middle of the page), close (closes at once).
// Listens on 127.0.0.1 only and prints every line it receives (and every
// web request).
#include "fake_web_server.h"
#include "fakeunit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int)
{
    stopRequested = 1;
}
}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = 8462;
    int webPort = 0;
    QString model = QStringLiteral("plain");
    bool ramp = false;
    QString webMode = QStringLiteral("page");
    const char *const usage =
        "usage: fakeunit_server [--port N] [--model plain|cp|psc|p150|p300|wrong|silent|slave] [--ramp]\n"
        "                       [--web-port N [--web-mode page|pieces|stream|stall|early|close]]\n";
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        auto value = [&](const QString &name) -> QString {
            if (a.startsWith(name + u'='))
                return a.mid(name.size() + 1);
            if (a == name && i + 1 < args.size())
                return args.at(++i);
            return {};
        };
        if (a.startsWith(QLatin1String("--web-port"))) {
            bool ok = false;
            webPort = value(QStringLiteral("--web-port")).toInt(&ok);
            if (!ok || webPort < 1 || webPort > 65535) {
                std::fprintf(stderr, "fakeunit_server: the web port must be 1..65535\n");
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--web-mode"))) {
            webMode = value(QStringLiteral("--web-mode"));
        } else if (a.startsWith(QLatin1String("--port"))) {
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
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    const QHash<QString, FakeWebServer::Mode> modes = {
        {QStringLiteral("page"), FakeWebServer::Mode::Page},
        {QStringLiteral("pieces"), FakeWebServer::Mode::Pieces},
        {QStringLiteral("stream"), FakeWebServer::Mode::StreamForever},
        {QStringLiteral("stall"), FakeWebServer::Mode::Stall},
        {QStringLiteral("early"), FakeWebServer::Mode::CloseEarly},
        {QStringLiteral("close"), FakeWebServer::Mode::CloseAtOnce},
    };
    if (!modes.contains(webMode)) {
        std::fprintf(stderr, "%s", usage);
        return 2;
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
    FakeWebServer web;
    if (webPort != 0) {
        web.setMode(modes.value(webMode));
        if (!web.start(webPort)) {
            std::fprintf(stderr, "fakeunit_server: cannot listen on 127.0.0.1:%d\n", webPort);
            return 1;
        }
        std::printf("web status page (%s) on 127.0.0.1:%d\n", webMode.toLocal8Bit().constData(), web.port());
    }
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    qsizetype shown = 0;
    std::size_t webShown = 0;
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
        const auto requests = web.requests();
        for (; webShown < requests.size(); ++webShown)
            std::printf("web> %s\n", QByteArray(requests.at(webShown).bytes).replace('\n', "\\n").constData());
        std::fflush(stdout);
    }
    web.stop();
    unit.stop();
    return 0;
}
