// The macro buttons: geometry, captions, hints, enabled state, the default
// macro 3, and what a click and the session's answers do.
#include "panel/macro_rules.h"

#include <QtTest>

using namespace MacroRules;

// Each slot checks one function of MacroRules against fixed expected values. No window or session
// is made, so the test runs under QTEST_GUILESS_MAIN.
class TestMacroRules : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        // The rows trace the grid: odd numbers sit at x 12 and even numbers at x 256. Rows are 33
        // apart starting at y 16, so macro 7 is in row 3 at 16 + 3·33 = 115, and macro 11 is in
        // row 5 at 181. Every button is 228 by 27.
        QTest::addColumn<int>("n");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("1") << 1 << QRect(12, 16, 228, 27);
        QTest::newRow("2") << 2 << QRect(256, 16, 228, 27);
        QTest::newRow("3") << 3 << QRect(12, 49, 228, 27);
        QTest::newRow("7") << 7 << QRect(12, 115, 228, 27);
        QTest::newRow("10") << 10 << QRect(256, 148, 228, 27);
        QTest::newRow("11") << 11 << QRect(12, 181, 228, 27);
        QTest::newRow("12") << 12 << QRect(256, 181, 228, 27);
        // Numbers outside 1..12 get a null rectangle rather than a place off the grid.
        QTest::newRow("0: none") << 0 << QRect();
        QTest::newRow("13: none") << 13 << QRect();
    }
    void geometry()
    {
        QFETCH(int, n);
        QFETCH(QRect, rect);
        QCOMPARE(ButtonGeometry(n), rect);
    }

    void hints_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        // The hint depends on the command. Both rows with a question mark get the status-bar text,
        // even when the question mark sits between other parts ("query inside"). Commands without
        // one get the quoted Send Command text.
        QTest::newRow("query") << "Read Identification"
                               << "*idn?"
                               << "*idn?\nResult will be shown in Status Bar..." << true;
        QTest::newRow("query inside") << "Volt"
                                      << "sour:volt 5;meas:volt?;x"
                                      << "sour:volt 5;meas:volt?;x\nResult will be shown in Status Bar..." << true;
        QTest::newRow("command") << "Output off"
                                 << "output 0"
                                 << "Send Command: \"output 0\" to device." << true;
        // A caption alone is enough to enable a button. The hint then quotes the empty command.
        QTest::newRow("caption, no command") << "Nothing"
                                             << ""
                                             << "Send Command: \"\" to device." << true;
        // With no caption the button is disabled and shows the edit hint, whether or not a command
        // exists.
        QTest::newRow("no caption, command") << ""
                                             << "*rst"
                                             << "For Macro editing, look into configuration file please..." << false;
        QTest::newRow("empty") << ""
                               << ""
                               << "For Macro editing, look into configuration file please..." << false;
    }
    void hints()
    {
        QFETCH(QString, caption);
        QFETCH(QString, command);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        QCOMPARE(ButtonHint(caption, command), hint);
        // ButtonEnabled takes only the caption, so the command never changes the enabled state.
        QCOMPARE(ButtonEnabled(caption), enabled);
    }

    // The twelve buttons with the settings' macros (macro 3 as the settings
    // file fills it when both of its keys are empty).
    void twelveButtons()
    {
        // Texts is indexed here by macro number 1..12. The returned list is zero-based, so b[i]
        // holds macro i + 1.
        Texts captions, commands;
        captions[1] = QStringLiteral("Output off");
        commands[1] = QStringLiteral("output 0");
        captions[3] = QStringLiteral("Read Identification");
        commands[3] = QStringLiteral("*idn?");
        commands[12] = QStringLiteral("*rst");
        const QList<MacroButton> b = Buttons(captions, commands);
        QCOMPARE(b.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(b[i].number, i + 1);
            QCOMPARE(b[i].geometry, ButtonGeometry(i + 1));
        }
        QCOMPARE(b[2].caption, QStringLiteral("Read Identification"));
        QCOMPARE(b[2].hint, QStringLiteral("*idn?\nResult will be shown in Status Bar..."));
        QVERIFY(b[0].enabled && b[2].enabled);
        // Macro 2 was given neither caption nor command, so it is disabled.
        QVERIFY(!b[1].enabled);
        QVERIFY(!b[11].enabled);   // a command without a caption
        // The edit hint is the EditHint constant, the same text the hints rows expect.
        QCOMPARE(b[11].hint, QString::fromLatin1(EditHint));
    }

    void clicks()
    {
        Texts cmd;
        cmd[3] = QStringLiteral("*idn?");
        cmd[5] = QString();
        // Not connected: only the status bar.
        ClickOutcome o = Click(false, 3, QStringLiteral("Read Identification"), cmd);
        QVERIFY(!o.send && !o.setMemo && o.setStatus);
        QCOMPARE(o.status, QStringLiteral(" Error: The PSU is Not Connected!"));
        // Connected: memo, then the command goes.
        o = Click(true, 3, QStringLiteral("Read Identification"), cmd);
        QVERIFY(o.send && o.setMemo && !o.setStatus);
        QCOMPARE(o.memo, QStringLiteral("Running Macro Read Identification"));
        QCOMPARE(o.command, QStringLiteral("*idn?"));
        // A caption with an empty command sends the empty command.
        o = Click(true, 5, QStringLiteral("Empty"), cmd);
        QVERIFY(o.send);
        QCOMPARE(o.command, QString());
        // No button of ours.
        o = Click(true, 0, QStringLiteral("x"), cmd);
        QVERIFY(!o.send && !o.setMemo && !o.setStatus);
        o = Click(true, 13, QStringLiteral("x"), cmd);
        QVERIFY(!o.send);
    }

    void memo()
    {
        // MemoAfterDone appends "\nDone." to the running text. A reply instead replaces the memo
        // as it is.
        QCOMPARE(MemoAfterDone(RunningText(QStringLiteral("Output off"))),
                 QStringLiteral("Running Macro Output off\nDone."));
        QCOMPARE(MemoAfterReply(QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201")),
                 QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201"));
        QCOMPARE(QString::fromLatin1(MemoHint), QStringLiteral(" Result of last Macro command "));
    }
};

QTEST_GUILESS_MAIN(TestMacroRules)
#include "tst_macro_rules.moc"
