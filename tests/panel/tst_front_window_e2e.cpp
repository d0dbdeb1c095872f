// End to end: the main window's connect item and close path with the real
// communication window and a session to the fake unit on 127.0.0.1.
#include "core/router.h"
#include "core/shared_state.h"
#include "fakeunit.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"
#include "testsupport.h"
#include "three_windows.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Answers the next message box with the button; returns its text.
void answerNextBox(QString *text, QMessageBox::StandardButton button)
{
    // The timer has no parent and deletes itself with deleteLater once it has answered a box;
    // until a message box is the active modal widget, each 10 ms tick returns without doing
    // anything.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The question is shown modally from inside the window's close(), which blocks the test, so
    // the answer has to come from a timer that fires in the box's own event loop.
    QObject::connect(timer, &QTimer::timeout, [timer, text, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        box->button(button)->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

}   // namespace

class TestFrontWindowE2e : public QObject, public ThreeWindows
{
    Q_OBJECT

    FakeUnit *unit = nullptr;

    void connectWithTheMenu()
    {
        // Connects through the main menu's connect item, then checks the captions that a live
        // session sets: ConnectTag 1, the item now reads Disconnect, the control menu is enabled
        // and the status reads Connected.
        QVERIFY(ConnectAndWait(*unit, comm, ConnectBy::MainMenu, front));
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 1, 10000);
        QCOMPARE(front->form().connectmi->text(), QStringLiteral("&Disconnect!"));
        QVERIFY(front->form().contrlm->menuAction()->isEnabled());
        QCOMPARE(front->form().timerinf->text(), QStringLiteral("Connected"));
    }

private slots:
    void init()
    {
        // Each test gets a new fake unit started from the "plain" preset and a fresh set of
        // windows; cleanup closes the windows before deleting the unit they talk to.
        unit = new FakeUnit(FakeUnit::preset(QStringLiteral("plain")));
        QVERIFY(unit->start());
        QVERIFY(openWindows());
    }

    void cleanup()
    {
        QVERIFY(closeWindows());
        delete unit;
    }

    void closingEndsTheSessionInOrder()
    {
        connectWithTheMenu();
        // Clearing the lines first means the checks below see only what the close path sends.
        unit->clearLines();
        QString question;
        answerNextBox(&question, QMessageBox::Yes);
        QVERIFY(front->close());
        QCOMPARE(question, QStringLiteral("Do you want to close?"));
        // The program waits for the session's end after the event loop.
        QVERIFY(TClntTcpTh::waitForAllSessions(10000));
        const QStringList lines = unit->lines();
        // indexOf returns -1 when the stop command never arrived; the message then lists every
        // received line joined by '|'.
        const int stop = int(lines.indexOf(QStringLiteral("SYST:COM:WAT STOP")));
        QVERIFY2(stop >= 0, qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(lines.size() > stop + 1);
        // Order matters: the very next line after the watchdog stop must switch the output off and
        // return the unit to local control.
        QVERIFY(lines.at(stop + 1).startsWith(QLatin1String("output 0;syst:rem:cv:status loc")));
        QVERIFY(!unit->outputOn());
        QVERIFY(!Unit.SessionOnline);
    }

    void answeringNoKeepsTheSession()
    {
        connectWithTheMenu();
        QString question;
        answerNextBox(&question, QMessageBox::No);
        // Answering No makes close() return false, so the window stays visible and the session
        // keeps running.
        QVERIFY(!front->close());
        QCOMPARE(question, QStringLiteral("Do you want to close?"));
        QVERIFY(front->isVisible());
        // More than three further polls within 5 s show that the session is still polling after
        // the refused close.
        const int polls = unit->pollCount();
        QTRY_VERIFY_WITH_TIMEOUT(unit->pollCount() > polls + 3, 5000);
        QVERIFY(Unit.SessionOnline);
        QVERIFY(!unit->lines().contains(QStringLiteral("SYST:COM:WAT STOP")));
    }

    void disconnectItemRestoresTheCaptions()
    {
        connectWithTheMenu();
        front->form().connectmi->trigger();
        // ConnectTag 2 marks the disconnected state reached through the same menu item.
        QTRY_COMPARE_WITH_TIMEOUT(front->ConnectTag(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(unit->lines().contains(QStringLiteral("SYST:COM:WAT STOP")), 10000);
        QCOMPARE(front->form().connectmi->text(), QStringLiteral("&Connect!"));
        QCOMPARE(front->form().timerinf->text(), QStringLiteral("Not Connected"));
        QVERIFY(!front->form().contrlm->menuAction()->isEnabled());
        // The session's end restores the start captions.
        QTRY_COMPARE_WITH_TIMEOUT(front->windowTitle(), QStringLiteral("Vexal Controller"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(comm->windowTitle(), QStringLiteral("PSU Communication"), 5000);
    }
};

QTEST_MAIN(TestFrontWindowE2e)
#include "tst_front_window_e2e.moc"
