// The unit's web status page end to end: the real windows with a session to
// the fake unit, "Check PSU status" ticked and the settings' WebPort on the
// fake web page. The main timer asks for the page every 92 ticks with the
// exact request, the first time on the 92nd tick after every connect; after a
// failed request the next waits 7000 ticks, after a good one 90. The label
// shows the values picked out of it (without control and format
// characters); a page without indicators shows no interlock error; a page
// that never ends, one that stops early, a server that never answers or
// refuses leave the reader and the timer running; a second request while one
// runs is refused; a PSC-ETH unit is never asked.
//
// Every case starts with no request running and every result shown, and the
// cleanup puts back what a case changed (the port, the page, the item, the
// timer), also when the case failed.
#include "core/router.h"
#include "core/shared_state.h"
#include "fake_web_server.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "link/web_status.h"
#include "panel/front_main_timer.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"
#include "three_windows.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

const QByteArray Request = "GET /cgi-bin/getMeasurements.cgi HTTP/1.1\n\n";
const QString Empty = QString::fromUtf8("Temp: \u00B0C  Fan:  rpm  Mains:  VAC  Uptime:");

}   // namespace

class TestFrontWebStatusE2e : public QObject, public ThreeWindows
{
    Q_OBJECT

    FakeUnit *unit = nullptr;
    FakeWebServer web;

    QString label() const { return front->form().psuwebinfl->text(); }
    QString statusLabel() const { return front->form().statuslabel->text(); }
    QString log() const { return comm->ui->LogMemo->toPlainText(); }
    int logCount(const QString &line) const { return int(log().count(line)); }
    bool readerIdle() const { return !comm->WebReader().busy() && comm->WebReader().runningWorkers() == 0; }

    // Waits until no request runs and the results of the finished ones have
    // reached the windows: a worker posts its result before it counts itself
    // out, and the result's hook posts FE_WEB_STATUS, so two rounds of the
    // posted events deliver both. A request posted meanwhile (the timer's)
    // is waited for as well.
    bool settle()
    {
        for (int round = 0; round < 10; ++round) {
            if (!WaitUntil([&] { return readerIdle(); }, 15000))
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            if (readerIdle())
                return true;
        }
        return false;
    }

    // One request now, as a click on the label asks for it; waits for its
    // result on the label. Returns the time it took (ms), -1 when no result
    // came.
    qint64 requestNow(int ms = 10000)
    {
        if (!settle())
            return -1;
        front->form().psuwebinfl->setText(QStringLiteral("asked"));
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(front->form().psuwebinfl, Qt::LeftButton);
        if (!WaitUntil([&] { return label() != QLatin1String("asked"); }, ms))
            return -1;
        return t.elapsed();
    }

    // The main timer ticked by hand (the real one stopped) until a tick asks
    // for the page, at most maxTicks. Returns the number of that tick once
    // the request's result is on the label; 0 when no tick asked, -1 when
    // the result never came. The tick posts CC_WEB_STATUS and counts; the
    // request, started when the post is delivered, restarts the count.
    int ticksToNextRequest(int maxTicks)
    {
        if (!settle() || !Unit.SessionOnline || !comm->WebStatusChecked() || front->HlavnyCasovac->isActive())
            return -1;
        front->form().psuwebinfl->setText(QStringLiteral("ticked"));
        for (int i = 1; i <= maxTicks; ++i) {
            front->MainTimer->HlavnyCasovacTimer();
            QCoreApplication::sendPostedEvents();
            if (Web.WebPollTicks.load() == 0) {
                if (!WaitUntil([&] { return label() != QLatin1String("ticked"); }, 10000) || !settle())
                    return -1;
                return i;
            }
        }
        return 0;
    }

    // Hand ticks from here on: the real timer stops.
    void stopTimer()
    {
        front->HlavnyCasovac->stop();
        QVERIFY(settle());
    }

    void setPortRefused()
    {
        FakeWebServer closed;
        QVERIFY(closed.start());
        const int port = closed.port();
        closed.stop();
        Settings.WebPort = QString::number(port);
    }

    // Ends the session and connects again; the real timer stays as it is.
    bool reconnect() { return EndSessionAndWait() && ConnectAndWait(*unit, comm); }

    // Marks the status label, then waits until the displays have shown a
    // poll since (the status label is set by every display update).
    bool statusLabelAfterNextPoll()
    {
        front->form().statuslabel->setText(QStringLiteral("mark"));
        return WaitUntil([&] { return statusLabel() != QLatin1String("mark"); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(openWindows());
        // The first case counts the timer's ticks from the start by hand.
        QTRY_VERIFY(front->HlavnyCasovac->isActive());
        front->HlavnyCasovac->stop();
        front->form().tabInfo->setCurrentWidget(front->form().infisheet);
        QVERIFY(web.start());
        Settings.WebPort = QString::number(web.port());
        unit = new FakeUnit(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(unit->start());
        QVERIFY(ConnectAndWait(*unit, comm));
    }

    void cleanupTestCase()
    {
        EndSessionAndWait();
        DeleteWindows(front, comm, graph);
        delete unit;
        web.stop();
    }

    // Whatever a case changed goes back, also after a failure: no request
    // left running or on its way, the item unticked (the requests come from
    // the label unless a case ticks it), the real timer running, the port
    // and the page of the fake server, a session online.
    void cleanup()
    {
        comm->SetWebStatusChecked(false);
        QVERIFY(settle());
        Settings.WebPort = QString::number(web.port());
        Unit.IsPscEth = false;
        web.setMode(FakeWebServer::Mode::Page);
        web.setPage(FakeWebServer::samplePage());
        web.setPieces(40, 50);
        web.setCloseEarlyBytes(60);
        if (!front->HlavnyCasovac->isActive())
            front->HlavnyCasovac->start();
        if (!Unit.SessionOnline)
            QVERIFY(reconnect());
    }

    // Right after the start and the connect, the first request goes out on
    // the 92nd tick (the count must pass the 90 that the connect sets).
    void firstRequestOnTick92AfterTheStart()
    {
        QVERIFY(!front->HlavnyCasovac->isActive());
        comm->SetWebStatusChecked(true);
        QCOMPARE(ticksToNextRequest(200), 92);
        QCOMPARE(web.requests().size(), size_t(1));
        QTRY_VERIFY(web.requests()[0].completeUs != 0);
        QCOMPARE(web.requests()[0].bytes, Request);
        QCOMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains: 231 VAC  Uptime: 3d 04h 12m"));
    }

    // The main timer's requests: the exact 43 bytes, 92 ticks of 100 ms
    // apart, and the values in the label.
    void periodicRequests()
    {
        web.clearRequests();
        comm->SetWebStatusChecked(true);
        // A request counts once its bytes are all in, not when the
        // connection is accepted.
        QVERIFY(WaitUntil(
            [&] {
                const auto r = web.requests();
                return r.size() >= 2 && r[0].completeUs != 0 && r[1].completeUs != 0;
            },
            60000));
        const auto reqs = web.requests();
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(reqs[i].bytes, Request);
            QCOMPARE(reqs[i].bytes.size(), 43);
        }
        const double spacingMs = double(reqs[1].acceptedUs - reqs[0].acceptedUs) / 1000.0;
        qInfo("spacing of two requests: %.0f ms", spacingMs);
        QVERIFY2(spacingMs >= 9000 && spacingMs <= 11500, qPrintable(QString::number(spacingMs)));
        QTRY_COMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains: 231 VAC  Uptime: 3d 04h 12m"));
        QCOMPARE(Web.WebIndicators.load(), 0);
        QCOMPARE(Web.WebError.load(), 0);
        QCOMPARE(Web.WebPollLimit.load(), 90);
        QCOMPARE(logCount(QStringLiteral("Web communication socket created.")), 1);
    }

    void labelClickAndIndicators()
    {
        web.setPage(FakeWebServer::samplePage("39", "1200", "229", " 1d 00h 01m", 3));
        QVERIFY(settle());
        web.clearRequests();
        QVERIFY(requestNow() >= 0);
        QCOMPARE(label(), QString::fromUtf8("Temp: 39\u00B0C  Fan: 1200 rpm  Mains: 229 VAC  Uptime: 1d 00h 01m"));
        QCOMPARE(Web.WebIndicators.load(), 3);
        QCOMPARE(web.requests().size(), size_t(1));
        QCOMPARE(web.requests()[0].bytes, Request);
    }

    // The page's texts reach the label without control and format
    // characters: a right-to-left override in the uptime would turn the
    // rest of the line around.
    void labelWithoutFormatCharacters()
    {
        web.setPage(FakeWebServer::samplePage("4\xE2\x80\x8B"
                                              "1",
                                              "9\t80", "231",
                                              " \xE2\x80\xAE"
                                              "3d 04h\x1B[2J 12m\xEF\xBB\xBF\xC2\x85"));
        QVERIFY(requestNow() >= 0);
        QCOMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains: 231 VAC  Uptime: 3d 04h[2J 12m"));
        QCOMPARE(Web.WebStatusText, label());
    }

    // A page without the indicators block leaves the indicators unknown:
    // no interlock error, neither then nor after a refused connect (which
    // keeps them). A page with the SYSERR flag shows it.
    void noInterlockErrorWhileTheIndicatorsAreUnknown()
    {
        web.setPage(FakeWebServer::samplePage("41", "980", "231", " 3d 04h 12m", 1));
        QVERIFY(requestNow() >= 0);
        QCOMPARE(Web.WebIndicators.load(), 1);
        QVERIFY(statusLabelAfterNextPoll());
        QVERIFY2(statusLabel().startsWith(QStringLiteral("IntERR! ")), qPrintable(statusLabel()));

        web.setPage(FakeWebServer::samplePage("41", "980", "231", " 3d 04h 12m", -1));
        QVERIFY(requestNow() >= 0);
        QCOMPARE(Web.WebIndicators.load(), -1);
        QVERIFY(statusLabelAfterNextPoll());
        QVERIFY2(!statusLabel().contains(QStringLiteral("IntERR")), qPrintable(statusLabel()));

        setPortRefused();
        QVERIFY(requestNow() >= 0);
        QCOMPARE(label(), QStringLiteral("Web communication socket error: 111"));
        QCOMPARE(Web.WebIndicators.load(), -1);
        QVERIFY(statusLabelAfterNextPoll());
        QVERIFY2(!statusLabel().contains(QStringLiteral("IntERR")), qPrintable(statusLabel()));
    }

    // A page that never ends is cut; the reader ends, the timer goes on.
    void streamForeverIsCut()
    {
        web.setMode(FakeWebServer::Mode::StreamForever);
        int ticks = 0;
        const auto counting = connect(front->HlavnyCasovac, &QTimer::timeout, this, [&ticks] { ++ticks; });
        const qint64 ms = requestNow();
        disconnect(counting);
        qInfo("stream for ever: ended after %lld ms", static_cast<long long>(ms));
        QVERIFY(ms >= 0 && ms < 7000);
        QCOMPARE(label(), Empty);
        QCOMPARE(Web.WebError.load(), 0);
        QVERIFY2(log().contains(QStringLiteral("Web status page cut at 262144 bytes."))
                     || log().contains(QStringLiteral("Web status page cut after 5000 ms.")),
                 qPrintable(log().right(400)));
        QVERIFY(settle());
        QTRY_COMPARE(web.openConnections(), 0);
        // The timer kept ticking meanwhile.
        QVERIFY2(ticks >= ms / 100 / 2, qPrintable(QString::number(ticks)));
    }

    // The page stops in the middle: what arrived is read at once.
    void closedEarly()
    {
        const QByteArray page = FakeWebServer::samplePage();
        web.setPage(page);
        web.setCloseEarlyBytes(int(page.indexOf("<vac>")));
        web.setMode(FakeWebServer::Mode::CloseEarly);
        const qint64 ms = requestNow();
        QVERIFY(ms >= 0 && ms < 1500);
        QCOMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains:  VAC  Uptime:"));
        web.setMode(FakeWebServer::Mode::CloseAtOnce);
        QVERIFY(requestNow() >= 0);
        QCOMPARE(label(), Empty);
    }

    // No answer: the reader waits 2 s for the first piece, then gives up
    // with empty values (no error).
    void stalledServer()
    {
        web.setMode(FakeWebServer::Mode::Stall);
        const qint64 ms = requestNow();
        QVERIFY2(ms >= 1900 && ms < 4000, qPrintable(QString::number(ms)));
        QCOMPARE(label(), Empty);
        QCOMPARE(Web.WebError.load(), 0);
    }

    void secondRequestWhileOneRunsIsRefused()
    {
        web.setMode(FakeWebServer::Mode::Stall);
        QVERIFY(settle());
        web.clearRequests();
        const int conflicts = logCount(QStringLiteral("Web communication socket Conflict."));
        front->form().psuwebinfl->setText(QStringLiteral("asked"));
        Router::postComm(CC_WEB_STATUS);
        Router::postComm(CC_WEB_STATUS);
        QVERIFY(
            WaitUntil([&] { return logCount(QStringLiteral("Web communication socket Conflict.")) == conflicts + 1; }));
        // The one request that runs gives the one result.
        QVERIFY(WaitUntil([&] { return label() != QLatin1String("asked"); }, 10000));
        QVERIFY(settle());
        QCOMPARE(web.requests().size(), size_t(1));
        QCOMPARE(label(), Empty);
    }

    // A page in pieces with pauses longer than the reader's: what arrived
    // before the first pause is all it reads (no error).
    void pageInSlowPieces()
    {
        web.setMode(FakeWebServer::Mode::Pieces);
        const QByteArray page = FakeWebServer::samplePage();
        web.setPieces(int(page.indexOf("</printas>")), 400);
        QVERIFY(requestNow() >= 0);
        QCOMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains: 231 VAC  Uptime:"));
        QCOMPARE(Web.WebError.load(), 0);
    }

    // Nothing listens: the refusal's code, a new socket next time, and the
    // timer waits 7000 ticks before it asks again.
    void refused()
    {
        setPortRefused();
        QVERIFY(requestNow() >= 0);
        QCOMPARE(label(), QStringLiteral("Web communication socket error: 111"));
        QCOMPARE(Web.WebError.load(), 111);
        QVERIFY(log().contains(QStringLiteral("Web communication socket error: 111")));
        QVERIFY(settle());
        QVERIFY(!comm->WebReader().hasSocket());
        // The failed request sets the long spacing.
        QCOMPARE(Web.WebPollLimit.load(), 7000);
        // The next request makes a new socket object.
        const int created = logCount(QStringLiteral("Web communication socket created."));
        Settings.WebPort = QString::number(web.port());
        QVERIFY(requestNow() >= 0);
        QCOMPARE(Web.WebError.load(), 0);
        QCOMPARE(Web.WebPollLimit.load(), 90);
        QCOMPARE(logCount(QStringLiteral("Web communication socket created.")), created + 1);
        QVERIFY(comm->WebReader().hasSocket());
    }

    // The spacing follows the result of the request just finished: after a
    // failed request the next goes out on the 7002nd tick, after a good one
    // (also right after a failure) on the 92nd. After a session that ended
    // with a failure, the first request of the next session goes out on the
    // 92nd tick after the connect.
    void spacingFollowsTheLastResult()
    {
        stopTimer();
        comm->SetWebStatusChecked(true);
        const size_t before = web.requests().size();

        // A failed request (a click on the label), then a good page.
        setPortRefused();
        QVERIFY(requestNow() >= 0);
        QCOMPARE(Web.WebError.load(), 111);
        Settings.WebPort = QString::number(web.port());
        QCOMPARE(ticksToNextRequest(7100), 7002);
        QCOMPARE(Web.WebError.load(), 0);
        QCOMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains: 231 VAC  Uptime: 3d 04h 12m"));
        // A good request right after a failure: 92 ticks.
        QCOMPARE(ticksToNextRequest(7100), 92);
        QCOMPARE(label(), QString::fromUtf8("Temp: 41\u00B0C  Fan: 980 rpm  Mains: 231 VAC  Uptime: 3d 04h 12m"));
        QCOMPARE(web.requests().size(), before + 2);

        // The timer's own request fails: 7000 ticks to the next.
        setPortRefused();
        QCOMPARE(ticksToNextRequest(200), 92);
        QCOMPARE(label(), QStringLiteral("Web communication socket error: 111"));
        QCOMPARE(ticksToNextRequest(6000), 0);

        // The session ends with that failure as the last word; the next
        // session asks on its 92nd tick.
        QVERIFY(reconnect());
        Settings.WebPort = QString::number(web.port());
        QCOMPARE(ticksToNextRequest(7100), 92);
        QCOMPARE(Web.WebError.load(), 0);
        QCOMPARE(web.requests().size(), before + 3);
    }

    void pscEthIsNeverAsked()
    {
        Unit.IsPscEth = true;
        web.clearRequests();
        const QString before = label();
        QTest::mouseClick(front->form().psuwebinfl, Qt::LeftButton);
        QTest::qWait(500);
        QCOMPARE(web.requests().size(), size_t(0));
        QCOMPARE(label(), before);
    }

    // A disconnect while a request runs: the request ends on its own and
    // reports; only then is the socket released.
    void disconnectDuringARequest()
    {
        web.setMode(FakeWebServer::Mode::Stall);
        QVERIFY(settle());
        front->form().psuwebinfl->setText(QStringLiteral("asked"));
        Router::postComm(CC_WEB_STATUS);
        QVERIFY(WaitUntil([&] { return comm->WebReader().busy(); }));
        Router::sendComm(CC_DISCONNECT);
        QVERIFY(comm->WebReader().hasSocket());
        QVERIFY(WaitUntil([&] { return label() != QLatin1String("asked"); }, 10000));
        QCOMPARE(label(), Empty);
        QVERIFY(settle());
        QVERIFY(!comm->WebReader().hasSocket());
    }
};

QTEST_MAIN(TestFrontWebStatusE2e)
#include "tst_front_web_status_e2e.moc"
