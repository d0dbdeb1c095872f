// The Macro page of the real main window: twelve buttons made from the
// settings file's [Macro] section after it loads (macro 3 by default), their
// places, hints and enabled states, and end to end against the fake unit:
// each macro's exact line on the wire after its escapes are expanded, the
// reply or "Done." in the memo, the refusal while not connected, and a
// macro of two queries whose second reply does not reach the next poll, and
// replies that come late or twice, which no poll takes for its own.
//
// With VARDIX_SCREENSHOT=<file.png> the page is saved (under Xvfb with
// QT_QPA_PLATFORM=xcb it is what a user sees).
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_macros.h"
#include "panel/front_window.h"
#include "panel/macro_rules.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Macro 3 is left empty: the settings give it "Read Identification".
const QByteArray MacroFile = "[Macro]\n"
                             "Caption1=Output ON\nCommand1=outp 1\n"
                             "Caption2=Volt and current\nCommand2=meas:volt?;meas:curr?\n"
                             "Caption4=Volt, then current\nCommand4=meas:volt?\\nmeas:curr?\n"
                             "Caption5=Nothing\nCommand5=\n"
                             "Caption6=\nCommand6=*rst\n"
                             "Caption7=Escapes\nCommand7=syst:beep\\s1\\t2;;*cls\\z\n"
                             "Caption8=Markup\nCommand8=syst:beep <b>1</b>\n"
                             "Caption9=Output OFF\nCommand9=outp 0\n"
                             "Caption10=Error query\nCommand10=syst:err?\n"
                             "Caption11=Clear\nCommand11=*cls\n"
                             "Caption12=Literal\nCommand12=syst:beep \\\\zn\n";

}   // namespace

class TestMacroPage : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    FakeUnit *unit = nullptr;

    QPushButton *button(int n) const { return front->Macros->Buttons().value(n - 1); }
    QString memo() const { return front->form().MacroMe->toPlainText(); }

    // Clicks macro n and waits until the memo no longer shows "Running".
    void run(int n)
    {
        unit->clearLines();
        QTest::mouseClick(button(n), Qt::LeftButton);
        QVERIFY(memo().startsWith(QStringLiteral("Running Macro ") + button(n)->text()));
        QVERIFY(WaitUntil([&] { return memo() != QStringLiteral("Running Macro ") + button(n)->text(); }));
    }

    QStringList macroLines() const { return UnitCommands(*unit); }

    static std::int64_t graphCount()
    {
        return WithGraphLock([](const GraphHistoryRecord &locked) { return locked.GraphCount; });
    }
    // The voltages of the graph points added since the count was `since`.
    static QList<double> graphVoltsSince(std::int64_t since)
    {
        return WithGraphLock([since](const GraphHistoryRecord &locked) {
            const std::int64_t n = std::min<std::int64_t>(locked.GraphCount - since, GraphHistorySize);
            QList<double> volts;
            for (std::int64_t i = 0; i < n; ++i)
                volts << locked.GraphHistory[int(i)].Volt;
            return volts;
        });
    }

private slots:
    void initTestCase()
    {
        ResetSharedState();
        QDir(Folders.ConfigDir).removeRecursively();
        QVERIFY(QDir().mkpath(Folders.ConfigDir));
        QVERIFY(WriteFileBytes(Folders.ConfigDir + IniFileName, MacroFile));
        CreateWindows(front, comm, graph);
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        front->form().tabInfo->setCurrentWidget(front->form().TabMacro);
        unit = new FakeUnit(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(unit->start());
    }

    void cleanupTestCase()
    {
        EndSessionAndWait();
        DeleteWindows(front, comm, graph);
        delete unit;
    }

    // The buttons as the settings made them, macro 3 by default.
    void buttons()
    {
        QCOMPARE(front->Macros->Buttons().size(), 12);
        for (int n = 1; n <= 12; ++n) {
            QPushButton *b = button(n);
            QCOMPARE(b->parentWidget(), front->form().TabMacro);
            QCOMPARE(b->property("Tag").toInt(), n);
            QCOMPARE(b->geometry(), MacroRules::ButtonGeometry(n));
            QVERIFY(b->isVisible());
        }
        QCOMPARE(button(7)->geometry(), QRect(12, 115, 228, 27));
        QCOMPARE(button(12)->geometry(), QRect(256, 181, 228, 27));
        QCOMPARE(button(3)->text(), QStringLiteral("Read Identification"));
        QCOMPARE(button(3)->toolTip(), QStringLiteral("*idn?\nResult will be shown in Status Bar..."));
        QCOMPARE(button(1)->toolTip(), QStringLiteral("Send Command: \"outp 1\" to device."));
        // A caption without a command is enabled; a command without a caption is not.
        QVERIFY(button(5)->isEnabled());
        QVERIFY(!button(6)->isEnabled());
        QCOMPARE(button(6)->toolTip(), QStringLiteral("For Macro editing, look into configuration file please..."));
        // A command that looks like markup is shown as written.
        QVERIFY(button(8)->toolTip().contains(QStringLiteral("syst:beep &lt;b&gt;1&lt;/b&gt;")));
        QCOMPARE(front->form().MacroMe->toolTip(), QStringLiteral(" Result of last Macro command "));
        QVERIFY(front->form().MacroMe->isReadOnly());
        // Choosing the page tells where macros are edited.
        front->form().tabInfo->setCurrentWidget(front->form().Tabcurve);
        front->form().tabInfo->setCurrentWidget(front->form().TabMacro);
        QCOMPARE(front->StatusText(), QStringLiteral("For Macro editing, look into configuration file please..."));
    }

    void notConnectedChangesOnlyTheStatusBar()
    {
        front->form().MacroMe->setPlainText(QStringLiteral("kept"));
        front->SetStatusText(QString());
        QTest::mouseClick(button(1), Qt::LeftButton);
        QCOMPARE(front->StatusText(), QStringLiteral(" Error: The PSU is Not Connected!"));
        QCOMPARE(memo(), QStringLiteral("kept"));
        QCOMPARE(Mailbox->PendingCmd, CMD_POLL);
    }

    void connect()
    {
        QVERIFY(ConnectAndWait(*unit, comm));
        front->form().MacroMe->clear();
    }

    // Each macro's line on the wire, and what the memo shows afterwards.
    void sendsItsLine_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("lines");   // as the unit received them (up to each LF)
        QTest::addColumn<QString>("memo");
        const QString idn = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
        QTest::newRow("command: Done.") << 1 << QStringList{"outp 1"} << "Running Macro Output ON\nDone.";
        QTest::newRow("two queries in one line") << 2 << QStringList{"meas:volt?;meas:curr?"} << "12.345;1.500";
        QTest::newRow("default macro 3") << 3 << QStringList{"*idn?"} << idn;
        QTest::newRow("escaped line end: CR LF") << 4 << QStringList{"meas:volt?\r", "meas:curr?"} << "12.345;1.500";
        QTest::newRow("empty command") << 5 << QStringList{""} << "Running Macro Nothing\nDone.";
        QTest::newRow("blank, tab, ;; and \\z")
            << 7 << QStringList{"syst:beep 1\t2;*cls"} << "Running Macro Escapes\nDone.";
        QTest::newRow("literal pair") << 12 << QStringList{"syst:beep \\n"} << "Running Macro Literal\nDone.";
        QTest::newRow("error query") << 10 << QStringList{"syst:err?"} << "-113,Undefined header";
    }

    void sendsItsLine()
    {
        QFETCH(int, n);
        QFETCH(QStringList, lines);
        QFETCH(QString, memo);
        run(n);
        QCOMPARE(this->memo(), memo);
        QTest::qWait(50);   // nothing more may follow
        QCOMPARE(macroLines(), lines);
    }

    // The second reply of a macro's second line arrives late: it is read
    // with the macro, not taken by the next poll for its own answer.
    void secondReplyIsNotLeftForThePoll()
    {
        unit->modify([](FakeUnitConfig &c) { c.replyDelayMs = 60; });
        comm->ui->LogMemo->clear();
        run(4);
        QCOMPARE(memo(), QStringLiteral("12.345;1.500"));
        const int polls = unit->pollCount();
        QVERIFY(WaitUntil([&] { return unit->pollCount() >= polls + 3; }));
        unit->modify([](FakeUnitConfig &c) { c.replyDelayMs = 0; });
        QTest::qWait(200);
        QVERIFY2(!comm->ui->LogMemo->toPlainText().contains(QStringLiteral("Error: [")),
                 qPrintable(comm->ui->LogMemo->toPlainText()));
        const SessionValuesRec v = SessionValuesCopy();
        QCOMPARE(v.MeasVolt, 12.345);
        QCOMPARE(v.MeasAmp, 1.5);
    }

    // A query answered after the receive time-out, or answered twice: what
    // is left of the macro's replies comes ahead of the next poll's reply
    // and is read away, so that poll keeps its values. The macro shows the
    // reply it got in time (none when it came too late).
    void lateReplyIsNotTakenByThePoll_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("twiceGapMs");
        QTest::addColumn<QString>("memo");
        const QString idn = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
        QTest::newRow("answered after the time-out") << 1600 << 0 << QString();
        QTest::newRow("answered twice") << 0 << 200 << idn;
    }

    void lateReplyIsNotTakenByThePoll()
    {
        QFETCH(int, lateMs);
        QFETCH(int, twiceGapMs);
        QFETCH(QString, memo);
        QCOMPARE(Comm.RecvTimeout.load(), 1000);
        unit->modify([&](FakeUnitConfig &c) {
            if (lateMs > 0) {
                c.lateReplyTo = QStringLiteral("*idn?");
                c.lateReplyMs = lateMs;
            }
            if (twiceGapMs > 0) {
                c.twiceReplyTo = QStringLiteral("*idn?");
                c.twiceGapMs = twiceGapMs;
            }
        });
        comm->ui->LogMemo->clear();
        const std::int64_t points = graphCount();
        run(3);
        QCOMPARE(this->memo(), memo);
        // The polls after the macro, the first of them sent before the
        // leftover came.
        const int polls = unit->pollCount();
        QVERIFY(WaitUntil([&] { return unit->pollCount() >= polls + 4; }, 10000));
        unit->modify([](FakeUnitConfig &c) {
            c.lateReplyTo.clear();
            c.twiceReplyTo.clear();
        });
        const QStringList lines = unit->lines();
        QVERIFY2(IsPollLine(lines.value(lines.indexOf(QStringLiteral("*idn?")) + 1)),
                 qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(!comm->ui->LogMemo->toPlainText().contains(QStringLiteral("Error: [")),
                 qPrintable(comm->ui->LogMemo->toPlainText()));
        // Every poll since the macro was taken from the poll's own reply
        // (a leftover in the same read would shift the fields).
        const QList<double> volts = graphVoltsSince(points);
        QVERIFY(volts.size() >= 3);
        for (double v : volts)
            QVERIFY2(v == 12.345, qPrintable(QString::number(v)));
        const SessionValuesRec v = SessionValuesCopy();
        QCOMPARE(v.MeasVolt, 12.345);
        QCOMPARE(v.MeasAmp, 1.5);
    }

    // A query the unit never answers costs the one receive time-out of the
    // macro: the next poll goes out once it has run out, not a second one
    // later, and gets its own reply.
    void unansweredQueryCostsOneTimeOut()
    {
        unit->modify([](FakeUnitConfig &c) {
            c.lateReplyTo = QStringLiteral("*idn?");
            c.lateReplyMs = -1;
        });
        comm->ui->LogMemo->clear();
        run(3);
        QCOMPARE(memo(), QString());
        const int polls = unit->pollCount();
        QVERIFY(WaitUntil([&] { return unit->pollCount() >= polls + 2; }, 10000));
        unit->modify([](FakeUnitConfig &c) { c.lateReplyTo.clear(); });
        const QStringList lines = unit->lines();
        const std::vector<std::int64_t> times = unit->lineTimesUs();
        const qsizetype macro = lines.indexOf(QStringLiteral("*idn?"));
        QVERIFY(macro >= 0 && macro + 1 < lines.size());
        QVERIFY2(IsPollLine(lines.at(macro + 1)), qPrintable(lines.join(QLatin1Char('|'))));
        const double gapMs = double(times.at(size_t(macro + 1)) - times.at(size_t(macro))) / 1000.0;
        QVERIFY2(gapMs >= 1000 && gapMs < 2000, qPrintable(QString::number(gapMs)));
        QVERIFY2(!comm->ui->LogMemo->toPlainText().contains(QStringLiteral("Error: [")),
                 qPrintable(comm->ui->LogMemo->toPlainText()));
    }

    void screenshot()
    {
        run(3);
        front->form().tabInfo->setCurrentWidget(front->form().TabMacro);
        QTest::qWait(50);
        const QByteArray out = qgetenv("VARDIX_SCREENSHOT");
        if (!out.isEmpty())
            QVERIFY(front->form().tabInfo->grab().save(QString::fromLocal8Bit(out)));
    }
};

QTEST_MAIN(TestMacroPage)
#include "tst_macro_page.moc"
