// The web status reader against the fake unit's web page on loopback: the
// exact request, the parsed line, and servers that stream for ever, stall or
// close early. Every request ends in bounded time and clears its busy flag.
#include "link/web_status.h"

#include "fakeunit/fake_web_server.h"
#include "panel/main_timer_rules.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

const QString Degree = QString::fromUtf8("\xC2\xB0");
const QString EmptyLine = QStringLiteral("Temp: ") + Degree + QStringLiteral("C  Fan:  rpm  Mains:  VAC  Uptime:");

// What the hooks received, in order.
struct Recorder {
    QStringList logs;
    QList<WebStatus::Result> results;
    QStringList order;   // "log" / "publish"

    WebStatusReader::Hooks hooks()
    {
        return {[this](const QString &l) {
                    logs << l;
                    order << QStringLiteral("log");
                },
                [this](const WebStatus::Result &r) {
                    results << r;
                    order << QStringLiteral("publish");
                }};
    }
};

QString portOf(const FakeWebServer &s)
{
    return QString::number(s.port());
}

// Processes events until the reader has no worker left and every queued
// hook has run.
bool settle(WebStatusReader &reader, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (reader.runningWorkers() == 0) {
            QCoreApplication::processEvents();
            return true;
        }
        QTest::qSleep(2);
    }
    return false;
}

}   // namespace

class TestWebStatusReader : public QObject
{
    Q_OBJECT

private slots:
    void pageGivesTheLine()
    {
        FakeWebServer web;
        QVERIFY(web.start());
        Recorder rec;
        std::atomic<std::uint32_t> ticks{500};
        WebStatusReader reader(rec.hooks(), &ticks);
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 5000));

        const auto reqs = web.requests();
        QCOMPARE(int(reqs.size()), 1);
        QCOMPARE(reqs[0].bytes, WebStatus::RequestBytes());
        QCOMPARE(ticks.load(), 0u);
        QCOMPARE(rec.logs, QStringList{QStringLiteral("Web communication socket created.")});
        QCOMPARE(rec.results.size(), 1);
        QCOMPARE(rec.results[0].text, QStringLiteral("Temp: 41") + Degree
                                          + QStringLiteral("C  Fan: 980 rpm  Mains: 231 VAC  Uptime: 3d 04h 12m"));
        QCOMPARE(rec.results[0].indicators.value_or(-99), 0);
        QCOMPARE(rec.results[0].error, 0);
        QVERIFY(!reader.busy());
        QVERIFY(reader.hasSocket());

        // The socket object stays: the next request makes no new one, but a
        // new connection.
        web.setPage(FakeWebServer::samplePage("39", "1010", "229", " 5m", 3));
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 5000));
        QCOMPARE(rec.logs.size(), 1);
        QCOMPARE(web.connections(), 2);
        QCOMPARE(web.requests()[1].bytes, WebStatus::RequestBytes());
        QCOMPARE(rec.results.size(), 2);
        QCOMPARE(rec.results[1].text,
                 QStringLiteral("Temp: 39") + Degree + QStringLiteral("C  Fan: 1010 rpm  Mains: 229 VAC  Uptime: 5m"));
        QCOMPARE(rec.results[1].indicators.value_or(-99), 3);
        QTRY_COMPARE(web.openConnections(), 0);
    }

    // The main timer's polling drives the reader: a 10 ms stand-in for the
    // 100 ms tick. Requests go out every 92 ticks (the count must pass 90,
    // and it restarts when a request starts), each exactly the
    // request; after a failed request the spacing becomes 7000.
    void pollingSpacing()
    {
        FakeWebServer web;
        QVERIFY(web.start());
        Recorder rec;
        std::atomic<std::uint32_t> ticks{0};
        {
            // The count restarts as start() returns, not only once the
            // worker runs: a slow worker start never lets the next tick
            // ask a second time.
            std::atomic<std::uint32_t> early{500};
            WebStatusReader first(rec.hooks(), &early);
            QVERIFY(first.start(QStringLiteral("127.0.0.1"), portOf(web)));
            QCOMPARE(early.load(), 0u);
            QVERIFY(settle(first, 5000));
            rec.results.clear();
            rec.logs.clear();
            rec.order.clear();
            web.clearRequests();
        }
        std::int32_t limit = MainTimerRules::WebPollSpacing;   // set at connect
        WebStatusReader::Hooks hooks = rec.hooks();
        // As FE_WEB_STATUS does: the result of the request just finished
        // sets the spacing of the next one.
        hooks.publish = [&](const WebStatus::Result &r) {
            rec.results << r;
            limit = MainTimerRules::WebPollLimitAfter(r.error);
        };
        WebStatusReader reader(hooks, &ticks);
        QList<int> postedAt;
        int tick = 0;
        bool workerToStart = false;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The count restarts once more when the request's worker starts
            // (a worker is busy from then on, or has already ended). At 10 ms
            // a tick is shorter than a worker's start on a busy machine: the
            // stand-in waits for that start instead of counting past it.
            if (workerToStart) {
                if (!reader.busy() && reader.runningWorkers() > 0)
                    return;
                workerToStart = false;
            }
            ++tick;
            const MainTimerRules::WebPollStep s = MainTimerRules::WebPoll(true, true, ticks.load(), limit);
            if (s.post)
                postedAt << tick;
            if (s.active)
                ticks.fetch_add(1);
            // As in the program, the request starts after the tick has
            // counted (the main window posts it to the communication
            // window): a worker that starts at once cannot have its reset
            // undone by this tick's add.
            if (s.post)
                workerToStart = reader.start(QStringLiteral("127.0.0.1"), portOf(web));
        });
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(postedAt.size() >= 3, 15000);
        QVERIFY(settle(reader, 5000));
        timer.stop();
        QCOMPARE(postedAt[0], 92);   // the count passes 90 on the 92nd tick
        for (int i = 1; i < postedAt.size(); ++i) {
            const int spacing = postedAt[i] - postedAt[i - 1];
            QVERIFY2(spacing == 92 || spacing == 93, qPrintable(QString::number(spacing)));
        }
        const auto reqs = web.requests();
        QCOMPARE(int(reqs.size()), postedAt.size());
        for (const auto &r : reqs)
            QCOMPARE(r.bytes, WebStatus::RequestBytes());
        QVERIFY(rec.logs.count(QStringLiteral("Web communication socket Conflict.")) == 0);
        QCOMPARE(rec.results.last().error, 0);
        QCOMPARE(limit, MainTimerRules::WebPollSpacing);

        // A failed request: the spacing becomes 7000 ticks.
        web.stop();
        ticks = 91;
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(!rec.results.isEmpty() && rec.results.last().error != 0, 5000);
        timer.stop();
        QCOMPARE(limit, MainTimerRules::WebPollSpacingAfterError);
        QCOMPARE(rec.results.last().text, WebStatus::ErrorText(ECONNREFUSED));
    }

    void pscEthIsNeverAsked()
    {
        FakeWebServer web;
        QVERIFY(web.start());
        Recorder rec;
        std::atomic<std::uint32_t> ticks{500};
        WebStatusReader reader(rec.hooks(), &ticks);
        QVERIFY(!reader.start(QStringLiteral("127.0.0.1"), portOf(web), true));
        QTest::qWait(200);
        QCOMPARE(web.connections(), 0);
        QVERIFY(rec.logs.isEmpty());
        QVERIFY(rec.results.isEmpty());
        QCOMPARE(ticks.load(), 500u);
    }

    // Servers that misbehave: each request ends within its bound, with an
    // error code of 0 and the busy flag cleared.
    void misbehavingServers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<QString>("cutLog");
        // A page that never ends stops at the time cap (5 s) or the size cap.
        QTest::newRow("streams for ever")
            << int(FakeWebServer::Mode::StreamForever) << 0 << 6500 << QStringLiteral("cut");
        // Nothing arrives: 2 s for the first piece, then one more round.
        QTest::newRow("stalls") << int(FakeWebServer::Mode::Stall) << 2000 << 3500 << QString();
        QTest::newRow("closes early") << int(FakeWebServer::Mode::CloseEarly) << 0 << 1000 << QString();
        QTest::newRow("closes at once") << int(FakeWebServer::Mode::CloseAtOnce) << 0 << 1000 << QString();
        QTest::newRow("slow pieces") << int(FakeWebServer::Mode::Pieces) << 0 << 3500 << QString();
    }
    void misbehavingServers()
    {
        QFETCH(int, mode);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QFETCH(QString, cutLog);
        FakeWebServer web;
        web.setMode(FakeWebServer::Mode(mode));
        web.setPieces(40, 150);
        QVERIFY(web.start());
        Recorder rec;
        WebStatusReader reader(rec.hooks());
        QElapsedTimer t;
        t.start();
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 15000));
        const qint64 took = t.elapsed();
        QVERIFY2(took >= minMs && took <= maxMs, qPrintable(QString::number(took)));
        QVERIFY(!reader.busy());
        QCOMPARE(rec.results.size(), 1);
        QCOMPARE(rec.results[0].error, 0);
        QVERIFY(rec.results[0].text.startsWith(QStringLiteral("Temp: ")));
        QCOMPARE(web.requests().at(0).bytes, WebStatus::RequestBytes());
        if (mode != int(FakeWebServer::Mode::Pieces))
            QCOMPARE(rec.results[0].text, EmptyLine);
        if (!cutLog.isEmpty()) {
            QCOMPARE(rec.logs.size(), 2);
            QVERIFY(rec.logs[1].startsWith(QStringLiteral("Web status page cut")));
        }
        // The reader closed its end.
        QTRY_COMPARE_WITH_TIMEOUT(web.openConnections(), 0, 3000);
        // And is ready for the next request.
        web.setMode(FakeWebServer::Mode::Page);
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 5000));
        QCOMPARE(rec.results.size(), 2);
        QVERIFY(rec.results[1].text.startsWith(QStringLiteral("Temp: 41")));
    }

    void sizeCapEndsAFastStream()
    {
        FakeWebServer web;
        web.setMode(FakeWebServer::Mode::StreamForever);
        QVERIFY(web.start());
        Recorder rec;
        WebStatusReader::Limits lim;
        lim.maxBytes = 20000;
        WebStatusReader reader(rec.hooks(), nullptr, lim);
        QElapsedTimer t;
        t.start();
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 10000));
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rec.logs.last(), QStringLiteral("Web status page cut at 20000 bytes."));
        QCOMPARE(rec.results.size(), 1);
        QCOMPARE(rec.results[0].error, 0);
    }

    void timeCapEndsAStream()
    {
        FakeWebServer web;
        web.setMode(FakeWebServer::Mode::StreamForever);
        QVERIFY(web.start());
        Recorder rec;
        WebStatusReader::Limits lim;
        lim.maxBytes = 1 << 30;
        lim.maxReadMs = 1500;
        // A stream that stalls (its server thread starved on a busy
        // machine) is waited for until the time cap: only the cap ends it.
        lim.moreWaitMs = 3000;
        WebStatusReader reader(rec.hooks(), nullptr, lim);
        QElapsedTimer t;
        t.start();
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 10000));
        QVERIFY2(t.elapsed() >= 1500 && t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rec.logs.last(), QStringLiteral("Web status page cut after 1500 ms."));
        QCOMPARE(rec.results.size(), 1);
        QCOMPARE(rec.results[0].error, 0);
    }

    void refusedConnect()
    {
        FakeWebServer web;
        QVERIFY(web.start());
        const QString port = portOf(web);
        web.stop();
        Recorder rec;
        WebStatusReader reader(rec.hooks());
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), port));
        QVERIFY(settle(reader, 5000));
        const QString refused = QStringLiteral("Web communication socket error: ") + QString::number(ECONNREFUSED);
        QCOMPARE(rec.logs, (QStringList{QStringLiteral("Web communication socket created."), refused}));
        QCOMPARE(rec.results.size(), 1);
        QCOMPARE(rec.results[0].error, ECONNREFUSED);
        QCOMPARE(rec.results[0].text, refused);
        QVERIFY(!rec.results[0].indicators.has_value());
        QVERIFY(!reader.hasSocket());
        QVERIFY(!reader.busy());
        // The next request makes a new socket object.
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), port));
        QVERIFY(settle(reader, 5000));
        QCOMPARE(rec.logs.count(QStringLiteral("Web communication socket created.")), 2);
    }

    void badPortIsAnError()
    {
        Recorder rec;
        WebStatusReader reader(rec.hooks());
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), QString()));
        QVERIFY(settle(reader, 5000));
        QCOMPARE(rec.results.size(), 1);
        QVERIFY(rec.results[0].error != 0);
        QCOMPARE(rec.results[0].text, WebStatus::ErrorText(rec.results[0].error));
    }

    void secondRequestIsAConflict()
    {
        FakeWebServer web;
        web.setMode(FakeWebServer::Mode::Stall);
        QVERIFY(web.start());
        Recorder rec;
        WebStatusReader::Limits lim;
        lim.firstWaitMs = 600;
        std::atomic<std::uint32_t> ticks{0};
        WebStatusReader reader(rec.hooks(), &ticks, lim);
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QTRY_VERIFY(web.connections() == 1);
        QVERIFY(reader.busy());
        ticks = 40;
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 5000));
        QCOMPARE(rec.logs, (QStringList{QStringLiteral("Web communication socket created."),
                                        QStringLiteral("Web communication socket Conflict.")}));
        QCOMPARE(rec.results.size(), 1);
        QCOMPARE(web.connections(), 1);
        // The refused request still counted as a start.
        QCOMPARE(ticks.load(), 0u);
    }

    void disconnectDuringARequest()
    {
        FakeWebServer web;
        web.setMode(FakeWebServer::Mode::Stall);
        QVERIFY(web.start());
        Recorder rec;
        WebStatusReader::Limits lim;
        lim.firstWaitMs = 600;
        WebStatusReader reader(rec.hooks(), nullptr, lim);
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QTRY_VERIFY(web.connections() == 1);
        reader.releaseSocket();
        QVERIFY(reader.hasSocket());   // not under the running request
        QVERIFY(settle(reader, 5000));
        QCOMPARE(rec.results.size(), 1);
        QVERIFY(!reader.hasSocket());   // released when it ended
        // Released between requests: at once.
        web.setMode(FakeWebServer::Mode::Page);
        QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
        QVERIFY(settle(reader, 5000));
        QVERIFY(reader.hasSocket());
        reader.releaseSocket();
        QVERIFY(!reader.hasSocket());
        QCOMPARE(rec.logs.count(QStringLiteral("Web communication socket created.")), 2);
    }

    // A reader that goes away while its worker waits stops the worker soon
    // and runs no hook afterwards.
    void destroyedWhileRunning()
    {
        FakeWebServer web;
        web.setMode(FakeWebServer::Mode::Stall);
        QVERIFY(web.start());
        Recorder rec;
        QElapsedTimer t;
        {
            WebStatusReader reader(rec.hooks());
            QVERIFY(reader.start(QStringLiteral("127.0.0.1"), portOf(web)));
            QTRY_VERIFY(web.connections() == 1);
            QCoreApplication::processEvents();
            t.start();
        }
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        const int logs = rec.logs.size();
        QTest::qWait(300);
        QCOMPARE(rec.logs.size(), logs);
        QVERIFY(rec.results.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWebStatusReader)
#include "tst_web_status_reader.moc"
