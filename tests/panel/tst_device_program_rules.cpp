// The stored-program group: frame, enabled states and captions per reported
// state, Run's hint, what each button sends, the program choice, and the
// state shown after a read-back.
#include "panel/device_program_rules.h"

#include "core/message_codes.h"
#include "link/reply_parsers.h"

#include <QtTest>

using namespace DeviceProgramRules;

// These declarations let std::optional<bool> and Button serve as QTest data columns read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(DeviceProgramRules::Button)

namespace {
// A row of three buttons as a form would place them.
const QRect Run(10, 40, 90, 27);
// The three rectangles share top 40 and height 27. Each is 90 wide, and they start 96 apart.
const QRect Pause(106, 40, 90, 27);
const QRect Stop(202, 40, 90, 27);
// An empty optional means "leave this button's enabled state as it is".
const std::optional<bool> Keep;
}   // namespace

class TestDeviceProgramRules : public QObject
{
    Q_OBJECT

private slots:
    void texts()
    {
        QCOMPARE(QString::fromUtf8(RunCaption), QString::fromUtf8("\xE2\x96\xBA &Run"));
        QCOMPARE(QString::fromUtf8(PauseCaption), QString::fromUtf8("\xE2\x97\x8B &Pause"));
        QCOMPARE(QString::fromUtf8(StopCaption), QString::fromUtf8("\xE2\x96\xA0 S&top"));
        QCOMPARE(QString::fromLatin1(RunHintStart), QStringLiteral("--"));
        QCOMPARE(RunHint(12), QStringLiteral("Step: 12"));
        QCOMPARE(RunHint(0), QStringLiteral("Step: 0"));
    }

    // A shown frame is the button's rectangle grown by 2 on every side, so Stop (202,40,90,27)
    // gives (200,38,94,31). For unknown state 0, the frame shrinks to 4×4 at (Stop.x+2, Run.y+2) =
    // (204,42), where Stop covers it.
    void buttons_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<DeviceProgramRules::Button>("captionOn");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<std::optional<bool>>("run");
        QTest::addColumn<std::optional<bool>>("pause");
        QTest::addColumn<std::optional<bool>>("stop");
        QTest::newRow("0 unknown: frame hidden, buttons kept")
            << 0 << true << Button::None << QString() << QRect(204, 42, 4, 4) << Keep << Keep << Keep;
        QTest::newRow("1 STOP") << 1 << true << Button::Stop << QString::fromUtf8(StopCaption) << QRect(200, 38, 94, 31)
                                << std::optional<bool>(true) << std::optional<bool>(false)
                                << std::optional<bool>(false);
        QTest::newRow("2 PAUSE: Pause kept")
            << 2 << true << Button::Pause << QString::fromUtf8(PauseCaption) << QRect(104, 38, 94, 31)
            << std::optional<bool>(true) << Keep << std::optional<bool>(true);
        QTest::newRow("3 RUN") << 3 << true << Button::Run << QString::fromUtf8(RunCaption) << QRect(8, 38, 94, 31)
                               << std::optional<bool>(false) << std::optional<bool>(true) << std::optional<bool>(true);
        // States outside 0–3 report no change at all: no caption, an empty rectangle, and every
        // button kept.
        QTest::newRow("4 (continue asked, not confirmed): nothing")
            << 4 << false << Button::None << QString() << QRect() << Keep << Keep << Keep;
        QTest::newRow("-1: nothing") << -1 << false << Button::None << QString() << QRect() << Keep << Keep << Keep;
    }
    void buttons()
    {
        QFETCH(int, state);
        QFETCH(bool, changes);
        QFETCH(DeviceProgramRules::Button, captionOn);
        QFETCH(QString, caption);
        QFETCH(QRect, frame);
        QFETCH(std::optional<bool>, run);
        QFETCH(std::optional<bool>, pause);
        QFETCH(std::optional<bool>, stop);
        const ButtonsUpdate u = UpdateSequencerButtons(state, Run, Pause, Stop);
        QCOMPARE(u.changes, changes);
        QCOMPARE(u.captionOn, captionOn);
        QCOMPARE(u.caption, caption);
        QCOMPARE(u.frame, frame);
        QCOMPARE(u.runEnabled, run);
        QCOMPARE(u.pauseEnabled, pause);
        QCOMPARE(u.stopEnabled, stop);
    }

    // The frame takes its x and width from the first rectangle, and its top and height from Run.
    // So 202−2=200, width 90+4=94, top 40−2=38, height 27+4=31.
    void frameTakesTopAndHeightFromRun()
    {
        // A taller Stop in another row still gets Run's top and height.
        const QRect tallStop(202, 50, 90, 40);
        QCOMPARE(FrameAround(tallStop, Run), QRect(200, 38, 94, 31));
    }

    // The lParam values match the state numbers: 3 for Run, 1 for Stop, 2 for Pause. 4 means
    // continue. Only Run and Stop switch the output off first.
    void commands()
    {
        Command c = RunCommand();
        QCOMPARE(c.code, int(CC_SEQUENCER));
        QCOMPARE(c.lParam, 3);
        QVERIFY(c.outputOffFirst);
        c = StopCommand();
        QCOMPARE(c.code, int(CC_SEQUENCER));
        QCOMPARE(c.lParam, 1);
        QVERIFY(c.outputOffFirst);
        c = TriggerCommand();
        QCOMPARE(c.code, int(CC_TRIGGER));
        QCOMPARE(c.lParam, 1);
        QVERIFY(!c.outputOffFirst);
        // Pause: continue while paused, pause otherwise (also when unknown).
        QCOMPARE(PauseCommand(2).lParam, 4);
        // Pause is only turned into continue while the state is exactly 2. Unknown, stopped and
        // running all send 2.
        QCOMPARE(PauseCommand(0).lParam, 2);
        QCOMPARE(PauseCommand(1).lParam, 2);
        QCOMPARE(PauseCommand(3).lParam, 2);
        QCOMPARE(PauseCommand(3).code, int(CC_SEQUENCER));
        QVERIFY(!PauseCommand(2).outputOffFirst);
    }

    // A choice made while a program can be selected is sent. Otherwise nothing goes out and the
    // list is restored.
    void selection()
    {
        Selection s = SelectProgram(true, QStringLiteral("Discharge"));
        QVERIFY(s.send && !s.restore);
        QCOMPARE(s.seqName, QStringLiteral("Discharge"));
        s = SelectProgram(false, QStringLiteral("Discharge"));
        QVERIFY(!s.send && s.restore);
        // CatalogItems splits on line feeds and drops empty pieces. An empty catalogue gives an
        // empty list.
        QCOMPARE(CatalogItems(QStringLiteral("Charge\nDischarge\n\n")),
                 (QStringList{QStringLiteral("Charge"), QStringLiteral("Discharge")}));
        QCOMPARE(CatalogItems(QString()), QStringList());
    }

    // The state shown after "prog:sel:sta?" is the one the unit named (the
    // session shows the read-back's state, not the action it asked for).
    void confirmedState_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("state");
        QTest::newRow("RUN") << "RUN" << 3;
        // Only the word before the comma decides the state. The step that follows does not change
        // it.
        QTest::newRow("PAUSE with step") << "PAUSE,12" << 2;
        QTest::newRow("STOP") << "STOP" << 1;
        QTest::newRow("empty: unknown, not the action asked for") << "" << 0;
        QTest::newRow("other word") << "BUSY" << 0;
        // Matching is case-sensitive, so "run" is unknown (0) just like an unexpected word.
        QTest::newRow("lower case") << "run" << 0;
    }
    void confirmedState()
    {
        QFETCH(QString, reply);
        QFETCH(int, state);
        const int shown = SessionParse::ReadBack(reply).state;
        QCOMPARE(shown, state);
        if (state == 0) {
            // Unknown changes no button: a Run whose reply was lost does not
            // show the program as running.
            const ButtonsUpdate u = UpdateSequencerButtons(shown, Run, Pause, Stop);
            // For state 0, every enabled field is an empty optional, so all three negations hold.
            QVERIFY(!u.runEnabled && !u.pauseEnabled && !u.stopEnabled);
            QCOMPARE(u.captionOn, Button::None);
        }
    }
};

QTEST_GUILESS_MAIN(TestDeviceProgramRules)
#include "tst_device_program_rules.moc"
