// The main timer's decisions: program state panel, log line, web polling
// spacing, the tick's plan, the activity marker, and the geometry of the
// start picture, the marker and the icon band.
#include "panel/main_timer_rules.h"
#include "recording/log_file.h"

#include <QtTest>

using namespace MainTimerRules;

// Each slot drives one MainTimerRules decision with chosen inputs. webPollSpacing also simulates
// the tick loop to check the spacing between web requests.
class TestMainTimerRules : public QObject
{
    Q_OBJECT

private slots:
    void runPanel_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("colour");
        // Tag 2 rows are not connected and tag 1 rows are connected. When not connected only
        // running changes the panel, and without a change the caption stays empty and the colour
        // clDefault. When connected, running wins over done.
        QTest::newRow("not connected, running: FAILED in red") << 2 << true << false << true << "FAILED" << 0x0000FF;
        QTest::newRow("not connected, running and done") << 2 << true << true << true << "FAILED" << 0x0000FF;
        QTest::newRow("not connected, idle: kept") << 2 << false << false << false << "" << int(clDefault);
        QTest::newRow("not connected, done: kept") << 2 << false << true << false << "" << int(clDefault);
        QTest::newRow("connected, running") << 1 << true << false << true << "Running..." << 0x00FFFF;
        QTest::newRow("connected, running beats done") << 1 << true << true << true << "Running..." << 0x00FFFF;
        QTest::newRow("connected, done") << 1 << false << true << true << "Done." << 0xFFFF80;
        QTest::newRow("connected, idle") << 1 << false << false << true << "Stopped!" << int(clDefault);
    }
    void runPanel()
    {
        QFETCH(int, tag);
        QFETCH(bool, running);
        QFETCH(bool, done);
        QFETCH(bool, change);
        QFETCH(QString, caption);
        QFETCH(int, colour);
        const RunPanel p = RunPanelFor(tag, running, done);
        QCOMPARE(p.change, change);
        QCOMPARE(p.caption, caption);
        QCOMPARE(p.colour, colour);
    }

    // NoticeStartText is compared as UTF-8 bytes followed by a newline.
    void notice() { QCOMPARE(QString::fromUtf8(NoticeStartText), QString::fromUtf8("\xE2\x9A\xA0\n")); }

    void logLine_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("due");
        // A log line is due whenever the seconds are a multiple of 360, which includes 0 and
        // negatives such as -360. PlanTick passes runSeconds to the same decision when the main
        // window is shown.
        QTest::newRow("0: every tick while nothing runs") << 0 << true;
        QTest::newRow("1") << 1 << false;
        QTest::newRow("359") << 359 << false;
        QTest::newRow("360") << 360 << true;
        QTest::newRow("720") << 720 << true;
        QTest::newRow("721") << 721 << false;
        QTest::newRow("-360") << -360 << true;
    }
    void logLine()
    {
        QFETCH(int, seconds);
        QFETCH(bool, due);
        QCOMPARE(LogFile::lineDue(seconds), due);
        TickInputs in;
        in.mainShown = true;
        in.runSeconds = seconds;
        QCOMPARE(PlanTick(in).writeLogLine, due);
    }

    void webPollStep_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("online");
        QTest::addColumn<uint>("ticks");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("post");
        // The step is active only when the item is checked and the session is online. It posts
        // only when the ticks exceed the limit strictly: 90 ticks with limit 90 waits, and 91
        // posts.
        QTest::newRow("unchecked") << false << true << 500u << 90 << false << false;
        QTest::newRow("offline") << true << false << 500u << 90 << false << false;
        QTest::newRow("at the limit") << true << true << 90u << 90 << true << false;
        QTest::newRow("past the limit") << true << true << 91u << 90 << true << true;
        QTest::newRow("after a failure, waiting") << true << true << 7000u << 7000 << true << false;
        QTest::newRow("after a failure, past") << true << true << 7001u << 7000 << true << true;
        QTest::newRow("limit 0 before any connect") << true << true << 1u << 0 << true << true;
        // The counter is unsigned, so 0x80000000 compares as large and posts instead of wrapping
        // to a negative value.
        QTest::newRow("huge count is not negative") << true << true << 0x80000000u << 90 << true << true;
    }
    void webPollStep()
    {
        QFETCH(bool, checked);
        QFETCH(bool, online);
        QFETCH(uint, ticks);
        QFETCH(int, limit);
        QFETCH(bool, active);
        QFETCH(bool, post);
        const WebPollStep s = WebPoll(checked, online, ticks, limit);
        QCOMPARE(s.active, active);
        QCOMPARE(s.post, post);
    }

    void webPollLimitAfter_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("limit");
        // Error 0 gives the normal spacing of 90. Any nonzero code, including a negative one,
        // gives 7000.
        QTest::newRow("good") << 0 << 90;
        QTest::newRow("refused") << 111 << 7000;
        QTest::newRow("timed out") << 110 << 7000;
        QTest::newRow("negative code") << -1 << 7000;
    }
    void webPollLimitAfter()
    {
        QFETCH(int, error);
        QFETCH(int, limit);
        QCOMPARE(WebPollLimitAfter(error), limit);
    }

    // Ticks of the timer with the web worker resetting the counter when its
    // request starts (before the next tick) and its result setting the next
    // spacing: the first request goes out on the 92nd tick after a reset;
    // after a failed request the next waits until the 7002nd tick, after a
    // good one (also one that follows a failure) until the 92nd.
    void webPollSpacing()
    {
        // The counter is checked before each active tick increments it, so tick k sees k − 1. The
        // first post therefore comes when 91 > 90, at tick 92. Storing 0 after the increment
        // restarts the count, so after a good result the spacing is again 92, and after a failure
        // it is 7002.
        std::atomic<std::uint32_t> ticks{0};
        std::int32_t limit = 90;   // set at connect
        // Results of the requests in turn: good, failed, good, good, failed, failed, good.
        const QList<int> results{0, 111, 0, 0, 111, 111, 0};
        QList<int> postedAt;
        // The 30000-tick bound ends the loop if posting stalls, and the loop stops once all seven
        // results have been used.
        for (int tick = 1; tick <= 30000 && postedAt.size() < results.size(); ++tick) {
            const WebPollStep s = WebPoll(true, true, ticks.load(), limit);
            if (s.active)
                ticks.fetch_add(1);
            if (s.post) {
                postedAt << tick;
                ticks.store(0);   // the worker starts its request
                // Its result arrives before the next tick.
                limit = WebPollLimitAfter(results[postedAt.size() - 1]);
            }
        }
        QCOMPARE(postedAt.size(), results.size());
        QList<int> spacing;
        for (int i = 1; i < postedAt.size(); ++i)
            spacing << postedAt[i] - postedAt[i - 1];
        QCOMPARE(postedAt[0], 92);
        QCOMPARE(spacing, (QList<int>{92, 7002, 92, 92, 7002, 7002}));
    }

    void tickPlan()
    {
        TickInputs in;
        in.mainShown = false;
        in.startPicturePending = true;
        // With the main window hidden nothing acts, even when the start picture is pending.
        QVERIFY(!PlanTick(in).act);
        QVERIFY(!PlanTick(in).drawStartPicture);

        in.mainShown = true;
        // 3600 is a multiple of 360, so the log line is due. The 91 ticks exceed the limit of 90,
        // so the web step posts.
        in.runSeconds = 3600;
        in.connectTag = 1;
        in.programRunning = true;
        in.webItemChecked = true;
        in.sessionOnline = true;
        in.webPollTicks = 91;
        in.webPollLimit = 90;
        in.discoveryExists = true;
        in.measureAutoOff = true;
        TickPlan t = PlanTick(in);
        QVERIFY(t.act);
        QCOMPARE(t.runTimeSeconds, 3600);
        QVERIFY(t.writeLogLine);
        QCOMPARE(t.runPanel.caption, QStringLiteral("Running..."));
        QVERIFY(t.web.post);
        QVERIFY(t.postDiscoveryState);
        // With the discovery window present its state is posted, here with parameter 1.
        QCOMPARE(t.discoveryParam, 1);
        QVERIFY(t.singleMeasureEnabled);
        QVERIFY(t.drawStartPicture);
        QVERIFY(t.drawMarker);

        // The second plan turns each of these off: the picture is no longer pending, there is no
        // discovery window, tag 2 is idle so the run panel keeps its state, 7 seconds is not a
        // multiple of 360, and auto-off is cleared.
        in.startPicturePending = false;
        in.graphShown = true;
        in.discoveryExists = false;
        in.programRunning = false;
        in.connectTag = 2;
        in.runSeconds = 7;
        in.measureAutoOff = false;
        t = PlanTick(in);
        QVERIFY(!t.drawStartPicture);
        QVERIFY(!t.drawMarker);
        QVERIFY(!t.postDiscoveryState);
        QVERIFY(!t.writeLogLine);
        QVERIFY(!t.runPanel.change);
        QVERIFY(!t.singleMeasureEnabled);
    }

    void activityMarker()
    {
        // Each step raises every channel by 3: the first fill 0x742D41 is 0x712A3E plus 3 per
        // byte. The outline is the previous fill. After 41 rises a channel reaches 0x71 + 123 =
        // 0xEC, the direction turns to falling and the tick count resets to 0.
        ActivityMarker m;
        ActivityMarker::Colours c = m.step();
        QCOMPARE(c.outline, 0x712A3E);
        QCOMPARE(c.fill, 0x742D41);
        for (int i = 1; i < 41; ++i)
            c = m.step();
        QCOMPARE(c.fill, 0xECA5B9);   // the top after 41 rises
        QVERIFY(m.falling());
        QCOMPARE(m.ticks(), 0);
        c = m.step();
        QCOMPARE(c.outline, 0xECA5B9);
        QCOMPARE(c.fill, 0xE9A2B6);
        for (int i = 1; i < 41; ++i)
            c = m.step();
        QCOMPARE(c.fill, 0x712A3E);   // back after 41 falls
        QVERIFY(!m.falling());
        // Many cycles: no channel ever leaves 0..255.
        for (int i = 0; i < 82 * 10; ++i) {
            c = m.step();
            for (int shift : {0, 8, 16}) {
                const int ch = (c.fill >> shift) & 0xFF;
                QVERIFY(ch >= 0x2A && ch <= 0xEC);
            }
            QVERIFY(c.fill >= 0x712A3E && c.fill <= 0xECA5B9);
        }
    }

    void geometry()
    {
        // The panels of the main window's form.
        const QRect panelp(17, 112, 237, 88);
        const QRect panelv(17, 15, 237, 95);
        // For this panel the triangle has a right angle at (258,258), with legs of 24 pixels
        // downward and to the left.
        const auto tri = MarkerTriangle(panelp);
        QCOMPARE(tri[0], QPoint(258, 258));
        QCOMPARE(tri[1], QPoint(258, 282));
        QCOMPARE(tri[2], QPoint(234, 258));
        // The fill, picture and notice positions are checked for these panels and a width of 520.
        // NoticeLeft(477, 12) gives 477 − 12 = 465.
        const StartPictureLayout g = StartPictureGeometry(panelp, panelv, 520);
        QCOMPARE(g.fill, QRect(QPoint(17, 215), QPoint(502, 399)));
        QCOMPARE(g.picture, QPoint(17, 208));
        QCOMPARE(g.noticeTop, 217);
        QCOMPARE(NoticeLeft(477, 12), 465);
    }

    void colourBar()
    {
        ColorBarPlan p = ColorBar(true, 0x00FFFF);
        QVERIFY(p.visible && p.paint);
        QCOMPARE(p.colour, 0x00FFFF);
        // A hidden bar is neither shown nor painted, so the icons keep the band painted earlier.
        p = ColorBar(false, 0x00FFFF);
        QVERIFY(!p.visible && !p.paint);   // the icons keep the band painted earlier
        // For the sizes tested the band is one pixel narrower than the icon, and a zero size gives
        // an empty rectangle rather than a negative width.
        QCOMPARE(IconBand(QSize(64, 64)), QRect(0, 0, 63, 38));
        QCOMPARE(IconBand(QSize(16, 16)), QRect(0, 0, 15, 16));
        QCOMPARE(IconBand(QSize(0, 0)), QRect(0, 0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestMainTimerRules)
#include "tst_main_timer_rules.moc"
