// The communication window offscreen, without a unit: its description, the
// log, the command dispatch with the composers, the Adjustment page and the
// web page address.
#include "app/wiring.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "panel/front_window.h"

#include "ui_psucomf.h"

#include <QAction>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

// Collects the front events that the window posts to the main window.
struct FrontSpy : MessageReceiver {
    // Pairs of wParam and lParam, one per front event, in the order the router delivered them;
    // resetShared empties the list before each test.
    QList<QPair<int, qintptr>> events;
    void handleMessage(int msg, qintptr wParam, qintptr lParam) override
    {
        // Only front events are kept; any other message delivered to hMain is dropped.
        if (msg == WM_FRONT_EVENT)
            events.append({static_cast<int>(wParam), lParam});
    }
};

// Stands in for the desktop's URL handler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" registered in webPage, so a URL is
    // recorded instead of opened in a browser.
    void open(const QUrl &url) { urls.append(url); }
};

// Each text block of the log is one line, so an entry holding CR LF shows as several lines.
QStringList logLines(Tpsucomf *w)
{
    QStringList lines;
    for (QTextBlock b = w->ui->LogMemo->document()->firstBlock(); b.isValid(); b = b.next())
        lines << b.text();
    // An empty document still holds one empty block, which counts as no lines.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

QString lastLogLine(Tpsucomf *w)
{
    const QStringList lines = logLines(w);
    return lines.isEmpty() ? QString() : lines.last();
}

// The text after the time stamp of a log line.
QString stripStamp(const QString &line)
{
    // Six digits, a dash, six digits and a space: the shape of the "yyMMdd-HHmmss " stamp checked
    // in logTimeStamp. Static, so the pattern is compiled only once.
    static const QRegularExpression stamp(QStringLiteral("^\\d{6}-\\d{6} "));
    const QRegularExpressionMatch m = stamp.match(line);
    // A line without a stamp comes back with "<no stamp>" in front, so a comparison against the
    // bare text fails and shows the whole line.
    return m.hasMatch() ? line.mid(m.capturedLength()) : QStringLiteral("<no stamp>") + line;
}

void pressEnter(QWidget *w)
{
    // Return is the key that confirms an edit or the command line.
    QTest::keyClick(w, Qt::Key_Return);
}

}   // namespace

// One window pair is made for the whole run and every test function works on it, so menu ticks,
// log contents, enabled pages and visibility carry over from one test to the next, and the order
// of the functions matters.
class TestCommWindow : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    Tpsucomf *comm = nullptr;
    FrontSpy spy;
    // hMain is the router handle the window posts front events to; initTestCase points it at the
    // spy, and cleanupTestCase puts the front window's handle back.
    Handle spyHandle = 0;
    Handle frontHandle = 0;

    // Puts the shared state back, empties the mailbox and drops whatever the previous test left in
    // the event queue.
    void resetShared()
    {
        ResetSharedState();
        Mailbox->Clear();   // nothing waits: a composed request shows as the only one
        // Front events posted by the previous test are delivered now, before the list is cleared,
        // so this test does not count them.
        QCoreApplication::processEvents();
        spy.events.clear();
    }

private slots:
    void initTestCase()
    {
        front = new TPsuFrontpF;
        comm = new Tpsucomf;
        // WireWindows sets hMain to the front window's handle; that value is saved here before the
        // spy takes its place.
        WireWindows(front, comm);
        frontHandle = hMain;
        spyHandle = Router::registerReceiver(&spy);
        hMain = spyHandle;
    }

    void cleanupTestCase()
    {
        // hMain is restored before the spy's handle is dropped, so no event can go to a receiver
        // that no longer exists.
        hMain = frontHandle;
        Router::unregisterReceiver(spyHandle);
        delete comm;
        delete front;
        // Deleting the window clears its handle.
        QCOMPARE(hComm.load(), Handle(0));
    }

    // Runs before every test function and before every data row.
    void init() { resetShared(); }

    // --- description -----------------------------------------------------

    void windowShape()
    {
        QCOMPARE(comm->windowTitle(), QStringLiteral("PSU  Communication"));
        QCOMPARE(comm->minimumSize(), QSize(521, 300));
        QCOMPARE(comm->ui->compc->count(), 2);
        QCOMPARE(comm->ui->compc->widget(0), comm->ui->commTS);
        QCOMPARE(comm->ui->compc->tabText(0), QStringLiteral("Communicate"));
        QCOMPARE(comm->ui->compc->tabText(1), QStringLiteral("Adjustment"));
        // The Adjustment page starts disabled; showRefreshesAdjustment shows what enables it.
        QVERIFY(!comm->ui->SetTS->isEnabled());
        // The status bar's starting message; hintGoesToStatusBar puts it back after its own check.
        QCOMPARE(comm->ui->netstb->currentMessage(), QStringLiteral("No one"));
        QVERIFY(comm->ui->LogMemo->isReadOnly());
        QCOMPARE(comm->ui->LogMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(comm->ui->LogMemo->font().pixelSize(), 11);
        QVERIFY(!(comm->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(comm->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The window's router handle is set once the window exists, and psucomf points at this
        // window.
        QCOMPARE(hComm.load() != 0, true);
        QCOMPARE(psucomf, comm);
    }

    void controls_data()
    {
        // One row per widget: object name, visible text, the hint shared by tool tip and status
        // tip, and whether the widget itself is not disabled. Labels are found by their edit's
        // name with _label added.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("hostportlab") << "hostportlab"
                                     << "&IP address and TCP port of the PSU"
                                     << "" << true;
        QTest::newRow("hoste") << "hoste"
                               << ""
                               << " IP address of power supply (, is replaced by .) " << true;
        QTest::newRow("porte") << "porte"
                               << "8462"
                               << "TCP port of power supply" << true;
        QTest::newRow("connectb") << "connectb"
                                  << "&Connect"
                                  << " connect to device, hold [Shift] to disable Slave unit check " << true;
        QTest::newRow("disconnectb") << "disconnectb"
                                     << "&Disconnect"
                                     << " close connection " << false;
        QTest::newRow("sendb") << "sendb"
                               << "&Send"
                               << " send data to device and read response " << false;
        QTest::newRow("ScpiCmdCB") << "ScpiCmdCB"
                                   << "*idn?"
                                   << "command" << true;
        QTest::newRow("saveveryed")
            << "saveveryed"
            << "10 s"
            << " interval of saving measurement data to file, (-1 means No Save) confirm by [Enter] " << true;
        QTest::newRow("saveveryed label") << "saveveryed_label"
                                          << "Save &Meas. every"
                                          << "" << true;
        QTest::newRow("AddGraphDelay") << "AddGraphDelay"
                                       << "10 ms"
                                       << " interval of adding data point to Graph, confirm by [Enter] " << true;
        QTest::newRow("AddGraphDelay label") << "AddGraphDelay_label"
                                             << "Update &Graph every"
                                             << "" << true;
        QTest::newRow("ocgb") << "ocgb"
                              << " Check Connection before Output ON "
                              << "" << true;
        QTest::newRow("OutputCheckCB") << "OutputCheckCB"
                                       << "&Check Connection"
                                       << "" << true;
        QTest::newRow("checkdelayLE") << "checkdelayLE"
                                      << ""
                                      << " delay in ms before measurement " << true;
        QTest::newRow("checkdelayLE label") << "checkdelayLE_label"
                                            << "&Delay ms"
                                            << "" << true;
        QTest::newRow("CheckVoltLE") << "CheckVoltLE"
                                     << ""
                                     << " Voltage for connection measurement " << true;
        QTest::newRow("CheckVoltLE label") << "CheckVoltLE_label"
                                           << "Set &Voltage"
                                           << "" << true;
        QTest::newRow("CheckAmpLE") << "CheckAmpLE"
                                    << ""
                                    << " Current for connection measurement " << true;
        QTest::newRow("CheckAmpLE label") << "CheckAmpLE_label"
                                          << "Set C&urrent"
                                          << "" << true;
        QTest::newRow("oc_rescb") << "oc_rescb"
                                  << "Check &Resistance"
                                  << "" << true;
        QTest::newRow("oc_powcb") << "oc_powcb"
                                  << "Check &Power"
                                  << "" << true;
        QTest::newRow("oc_voltcb") << "oc_voltcb"
                                   << "Check Volta&ge"
                                   << "" << true;
        QTest::newRow("oc_ampcb") << "oc_ampcb"
                                  << "Check Curre&nt"
                                  << "" << true;
        // The eight limit edits of the Adjustment page all start at 0.00 and have no hint.
        for (const char *e :
             {"oc_rmine", "oc_rmaxe", "oc_pmine", "oc_pmaxe", "oc_vmine", "oc_vmaxe", "oc_amine", "oc_amaxe"})
            QTest::newRow(e) << e << "0.00"
                             << "" << true;
        QTest::newRow("oc_rminlab") << "oc_rminlab"
                                    << "min."
                                    << "" << true;
        QTest::newRow("oc_amaxlab") << "oc_amaxlab"
                                    << "max."
                                    << "" << true;
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        // Found by object name anywhere under the window, tab pages and group boxes included.
        QWidget *w = comm->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QString text;
        // The text compared depends on the widget's type; a widget of any other type compares as
        // an empty text.
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            text = c->currentText();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            text = g->title();
        QCOMPARE(text, caption);
        QCOMPARE(w->toolTip(), hint);
        QCOMPARE(w->statusTip(), hint);
        // WA_ForceDisabled is set only when setEnabled(false) was called on this widget itself,
        // whereas isEnabled would also be false for every widget on the disabled Adjustment page;
        // so this checks each widget's own state.
        QCOMPARE(!w->testAttribute(Qt::WA_ForceDisabled), enabled);
    }

    void labelsFocusTheirEdits()
    {
        // A label with a buddy passes focus to it when the label's & key is used.
        QCOMPARE(comm->ui->hostportlab->buddy(), comm->ui->hoste);
        QCOMPARE(comm->findChild<QLabel *>(QStringLiteral("saveveryed_label"))->buddy(), comm->ui->saveveryed);
    }

    void hintGoesToStatusBar()
    {
        // Local, scene and global positions; any point inside the button will do.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(comm->ui->connectb, &enter);
        // Entering a control shows its status tip in the window's status bar, and leaving clears
        // the message.
        QCOMPARE(comm->ui->netstb->currentMessage(), comm->ui->connectb->statusTip());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(comm->ui->connectb, &leave);
        QCOMPARE(comm->ui->netstb->currentMessage(), QString());
        // Restores the starting message for the tests that follow.
        comm->ui->netstb->showMessage(QStringLiteral("No one"));
    }

    void presetCommands()
    {
        const QStringList expected = {
            "*idn?",
            "*PUD?",
            "*rst",
            "meas:curr?",
            "meas:volt?",
            "meas:volt?;meas:curr?;stat:reg:a?;stat:reg:b?;syst:err?",
            "meas:volt?;meas:curr?;uinp:cond?;stat:oper:regu:cond?;stat:oper:shut:cond?",
            "output 0",
            "prog:sel:sta active?",
            "PROGram:CATalog?",
            "PROGram:SELected:NAMe",
            "PROGram:SELected:STAte RUN",
            "sour:curr:max?",
            "sour:curr 0",
            "sour:powe:max?",
            "sour:powe 0",
            "sour:volt:max?",
            "sour:volt 0",
            "stat:oper:cond?",
            "stat:oper:rcon:cond?",
            "stat:oper:regu:cond?",
            "stat:oper:regu:cond?;stat:oper:rcon:cond?;stat:oper:shut:cond?;stat:ques:volt:cond?",
            "stat:oper:sett:cond?",
            "stat:oper:shut:cond?",
            "stat:oper:shut:prot:cond?",
            "stat:ques:curr:cond?",
            "stat:ques:volt:cond?",
            "syst:err?",
            "syst:rem:cc:status rem",
            "syst:rem:cv:status rem",
            "syst:rem:cc:status seq;syst:rem:cv:status seq",
            "system:interface:dio:out 2,8",
            "system:interface:dio:out 2?",
            "system:interface:dio:out all?",
            "system:interface:dio:inp 2?",
            "system:interface:dio:inp all?",
            "system:interface:type all?",
            "system:interface:icontacts:relay all?",
            "system:interface:icontacts:relay 4,3,1",
            "syst:int:mas:set state,off",
            "syst:int:mas:set state,slave",
            "syst:int:mas:set state,master",
            "syst:int:mas:set par,2",
            "syst:lim:cur:neg?",
            "syst:lim:vol?",
            "syst:lim:pow?",
            "system:warning?",
            "SYST:COM:WAT?",
            "SYST:COM:WAT SET,5000",
            "uinp:cond?",
            "uinp:cond?",
            "meas:ins ah,state on;meas:ins ah,state?",
            "meas:ins wh,state on;meas:ins wh,state?",
            "meas:ins ah,timesec?;meas:ins ah,pos,total?;meas:ins ah,neg,total?",
            "meas:ins wh,timesec?;meas:ins wh,pos,total?;meas:ins wh,neg,total?"};
        // The list's own length is checked, so an accidental change to it is noticed; "uinp:cond?"
        // appears twice, so duplicate presets are kept in the combo box.
        QCOMPARE(expected.size(), 55);
        QComboBox *cb = comm->ui->ScpiCmdCB;
        QStringList items;
        for (int i = 0; i < cb->count(); ++i)
            items << cb->itemText(i);
        QCOMPARE(items, expected);
        // The first preset is selected at start; enterBeforeConnectIsLoggedAndQueued relies on
        // index 0 being "*idn?".
        QCOMPARE(cb->currentIndex(), 0);
        QCOMPARE(cb->maxVisibleItems(), 32);
        QVERIFY(cb->isEditable());
        // NoInsert keeps typed commands out of the list, so the count stays at 55 after typing or
        // sending, as completionFromPresets and enterBeforeConnectIsLoggedAndQueued also check.
        QCOMPARE(cb->insertPolicy(), QComboBox::NoInsert);
    }

    void completionFromPresets()
    {
        comm->show();
        // The window must be exposed before focus and typed keys can reach the combo box.
        QVERIFY(QTest::qWaitForWindowExposed(comm));
        QComboBox *cb = comm->ui->ScpiCmdCB;
        cb->setFocus();
        cb->lineEdit()->clear();
        QTest::keyClicks(cb->lineEdit(), QStringLiteral("stat:ques:c"));
        // Of all presets only "stat:ques:curr:cond?" starts with "stat:ques:c", so the completer
        // fills in the rest inline.
        QCOMPARE(cb->currentText(), QStringLiteral("stat:ques:curr:cond?"));
        cb->lineEdit()->clear();
        QTest::keyClicks(cb->lineEdit(), QStringLiteral("xyz"));
        // A text that no preset starts with stays as typed and is not added to the list.
        QCOMPARE(cb->currentText(), QStringLiteral("xyz"));
        QCOMPARE(cb->count(), 55);
        comm->hide();
    }

    void menus_data()
    {
        // One row per action: text, status tip, whether it can be ticked, its starting tick and
        // whether it starts enabled. The web page and clock items start disabled; Measure
        // automatically and Allow PUD color start ticked.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("clearlogmn") << "clearlogmn"
                                    << "Clear log &window!"
                                    << "" << false << false << true;
        QTest::newRow("openpsuwebpMN") << "openpsuwebpMN"
                                       << "Open PSU internal web page!"
                                       << " Open internal web page of the PSU in browser " << false << false << false;
        QTest::newRow("saveccfgmn") << "saveccfgmn"
                                    << "&Save Program Configuration!"
                                    << " save current configuration as default " << false << false << true;
        QTest::newRow("MenuItem2") << "MenuItem2"
                                   << "&Close window !"
                                   << "" << false << false << true;
        QTest::newRow("measautomn") << "measautomn"
                                    << "&Measure automatically"
                                    << "" << true << true << true;
        QTest::newRow("logingmi") << "logingmi"
                                  << "&Detailed Logging"
                                  << "" << true << false << true;
        // The caption begins with the one-half sign, U+00BD, given as a UTF-8 literal.
        QTest::newRow("pulsingmi") << "pulsingmi" << QString::fromUtf8("\u00bd &Pulsating") << "" << true << false
                                   << true;
        QTest::newRow("GeneratePulsesMN") << "GeneratePulsesMN"
                                          << "&Generate pulses"
                                          << "" << false << false << true;
        QTest::newRow("getdata") << "getdata"
                                 << "&Receive data"
                                 << "" << false << false << true;
        QTest::newRow("highlightum") << "highlightum"
                                     << "&Higlight unit"
                                     << "" << false << false << true;
        QTest::newRow("GetInterfaceCardsMN") << "GetInterfaceCardsMN"
                                             << "Get PSU &interface cards"
                                             << "" << false << false << true;
        QTest::newRow("MenuItem8") << "MenuItem8"
                                   << "&List computer IP's"
                                   << "" << false << false << true;
        QTest::newRow("readdatemn") << "readdatemn"
                                    << "Read PSU Date and Time"
                                    << "" << false << false << false;
        QTest::newRow("setdatemn") << "setdatemn"
                                   << "Set PSU Date and Time from Computer "
                                   << "" << false << false << false;
        QTest::newRow("AllowB_PUDmn") << "AllowB_PUDmn"
                                      << "Allow PUD color"
                                      << "" << true << true << true;
        QTest::newRow("fastmodecb") << "fastmodecb"
                                    << "&Fast mode (20 ms / 100 ms)"
                                    << "" << true << false << true;
        QTest::newRow("prgrestartmn") << "prgrestartmn"
                                      << "Restart program at &End"
                                      << "" << true << false << true;
        QTest::newRow("psuwebstmn") << "psuwebstmn"
                                    << "Check PSU status"
                                    << "" << true << false << true;
        QTest::newRow("autoconnectmn") << "autoconnectmn"
                                       << "Connect &automatically when program starts"
                                       << "" << true << false << true;
        // The status tip is also the command this action sends, as menuRequests shows.
        QTest::newRow("lasterr_mn") << "lasterr_mn"
                                    << "&Read last Error"
                                    << "Syst:Err?" << false << false << true;
    }

    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        QAction *a = comm->findChild<QAction *>(name);
        QVERIFY2(a, qPrintable(name));
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->statusTip(), hint);
        QCOMPARE(a->isCheckable(), checkable);
        QCOMPARE(a->isChecked(), checked);
        QCOMPARE(a->isEnabled(), enabled);
        // No action has a key shortcut.
        QVERIFY(a->shortcut().isEmpty());
    }

    void menuStructure()
    {
        // Separators are skipped, and an action that opens a submenu is listed under the submenu's
        // object name.
        auto names = [](const QList<QAction *> &actions) {
            QStringList n;
            for (QAction *a : actions)
                if (!a->isSeparator())
                    n << (a->menu() ? a->menu()->objectName() : a->objectName());
            return n;
        };
        QCOMPARE(comm->ui->MainMenum->objectName(), QStringLiteral("MainMenum"));
        // The menu bar holds the two submenus and, at top level, the last-error action.
        QCOMPARE(names(comm->ui->MainMenum->actions()), (QStringList{"MenuItem1", "settingsmn", "lasterr_mn"}));
        QCOMPARE(comm->ui->MenuItem1->title(), QStringLiteral("&Tools"));
        QCOMPARE(comm->ui->settingsmn->title(), QStringLiteral("&Options"));
        QCOMPARE(names(comm->ui->MenuItem1->actions()),
                 (QStringList{"clearlogmn", "openpsuwebpMN", "saveccfgmn", "MenuItem2"}));
        QCOMPARE(names(comm->ui->settingsmn->actions()),
                 (QStringList{"measautomn", "logingmi", "pulsingmi", "GeneratePulsesMN", "getdata", "highlightum",
                              "GetInterfaceCardsMN", "MenuItem8", "readdatemn", "setdatemn", "AllowB_PUDmn",
                              "fastmodecb", "prgrestartmn", "psuwebstmn", "autoconnectmn"}));
    }

    // --- log -------------------------------------------------------------

    void logKeeps201Lines()
    {
        // Cleared through the Tools menu action, so each log test starts from an empty log.
        comm->ui->clearlogmn->trigger();
        QCOMPARE(comm->LogLineCount(), 0);
        // Shown at this size so the 201 lines overflow the view and the scroll bar has a range to
        // check.
        comm->resize(655, 549);
        comm->show();
        for (int i = 1; i <= 250; ++i)
            comm->AddLog(QStringLiteral("line %1").arg(i));
        const QStringList lines = logLines(comm);
        QCOMPARE(lines.size(), 201);
        QCOMPARE(stripStamp(lines.first()), QStringLiteral("line 50"));
        QCOMPARE(stripStamp(lines.last()), QStringLiteral("line 250"));
        QScrollBar *bar = comm->ui->LogMemo->verticalScrollBar();
        // The view follows the newest line.
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
        comm->hide();
    }

    // Entries of several lines (the session's lines joined with CR LF, a
    // reply holding CR LF) still leave the log at 201 lines.
    void logKeeps201LinesOfMultiLineEntries()
    {
        comm->ui->clearlogmn->trigger();
        for (int i = 1; i <= 150; ++i)
            comm->AddLog(QStringLiteral("a %1\r\nb %1").arg(i));
        QStringList lines = logLines(comm);
        QCOMPARE(lines.size(), 201);
        // Trimming counts lines, not entries, so the first kept line is an entry's second line and
        // carries no stamp; only the first line of an entry is stamped.
        QCOMPARE(lines.first(), QStringLiteral("b 50"));
        QCOMPARE(stripStamp(lines.at(1)), QStringLiteral("a 51"));
        QCOMPARE(lines.last(), QStringLiteral("b 150"));

        QStringList many;
        for (int i = 1; i <= 300; ++i)
            many << QStringLiteral("x %1").arg(i);
        comm->AddLog(many.join(QStringLiteral("\r\n")));
        lines = logLines(comm);
        QCOMPARE(lines.size(), 201);
        QCOMPARE(lines.first(), QStringLiteral("x 100"));
        QCOMPARE(lines.last(), QStringLiteral("x 300"));
        comm->AddLog(QStringLiteral("after"));
        // Adding to a full log keeps it at 201 lines.
        QCOMPARE(comm->LogLineCount(), 201);
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("after"));
    }

    void logTimeStamp()
    {
        comm->ui->clearlogmn->trigger();
        // Same format as the log's stamp, trailing space included, so the three strings line up
        // character by character.
        const QString format = QStringLiteral("yyMMdd-HHmmss ");
        const QString before = QDateTime::currentDateTime().toString(format);
        comm->AddLog(QStringLiteral("hello"));
        const QString after = QDateTime::currentDateTime().toString(format);
        const QString line = lastLogLine(comm);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}-\\d{6} hello$")).match(line).hasMatch(), qPrintable(line));
        // 14 characters: the 13 of the stamp and its space.
        const QString stamp = line.left(14);
        // Every field is fixed-width and runs from year down to second, so comparing the texts
        // orders them by time; the stamp must lie between the clock readings taken just before and
        // just after AddLog.
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(before + "|" + stamp + "|" + after));
    }

    void flushLogHandsOverBuffer()
    {
        comm->ui->clearlogmn->trigger();
        *Comm.LogBuffer = QStringLiteral("Starting ...\r\nConnected ...");
        // The flush hands the whole buffer to the log as one entry and empties the buffer; its two
        // parts become two lines, and only the first is stamped.
        Router::sendComm(CC_FLUSH_LOG);
        QVERIFY(Comm.LogBuffer->isEmpty());
        const QStringList lines = logLines(comm);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(stripStamp(lines[0]), QStringLiteral("Starting ..."));
        QCOMPARE(lines[1], QStringLiteral("Connected ..."));
        Router::sendComm(CC_FLUSH_LOG);
        // With the buffer empty, a flush still adds an entry: a stamp with no text after it.
        QCOMPARE(stripStamp(lastLogLine(comm)), QString());
    }

    void doubleClickClearsLog()
    {
        comm->AddLog(QStringLiteral("x"));
        comm->show();
        // A double click in the log's viewport clears the log.
        QTest::mouseDClick(comm->ui->LogMemo->viewport(), Qt::LeftButton);
        QCOMPARE(comm->LogLineCount(), 0);
        comm->hide();
    }

    // The addresses of the interfaces (here, in the test's own network
    // namespace, the loopback one), as a plain line.
    void listIpAddressesIsPlainLine()
    {
        comm->ui->clearlogmn->trigger();
        comm->AddLog(QStringLiteral("before"));
        comm->ui->MenuItem8->trigger();
        const QString line = lastLogLine(comm);
        QVERIFY2(line.startsWith(QStringLiteral("Local machine IP addresses: ")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral(" 127.0.0.1,")) || line.contains(QStringLiteral(",127.0.0.1,")),
                 qPrintable(line));
        QVERIFY(line.endsWith(QLatin1Char(',')));
        // No colon after the heading means no IPv6 address is listed.
        QVERIFY(!line.mid(line.indexOf(QStringLiteral(": ")) + 2).contains(QLatin1Char(':')));   // no IPv6
        // Two lines, "before" and the list, so the whole list is a single line.
        QCOMPARE(comm->LogLineCount(), 2);
    }

    // --- command line ---------------------------------------------------

    void enterBeforeConnectIsLoggedAndQueued()
    {
        comm->ui->clearlogmn->trigger();
        comm->ui->ScpiCmdCB->setCurrentIndex(0);
        // Send is disabled before a connection, yet Return in the command line still posts the
        // command and logs it.
        QVERIFY(!comm->ui->sendb->isEnabled());
        pressEnter(comm->ui->ScpiCmdCB->lineEdit());
        // Posted as a send-and-read request with the selected preset's text.
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEND_READ));
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("*idn?"));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEND> *idn?"));
        // Sending does not add the command to the presets.
        QCOMPARE(comm->ui->ScpiCmdCB->count(), 55);
    }

    void typedTextIsSentAsTyped()
    {
        comm->ui->ScpiCmdCB->lineEdit()->setText(QStringLiteral("  MEAS:volt? ;x"));
        pressEnter(comm->ui->ScpiCmdCB->lineEdit());
        // Neither the leading spaces nor the letter case are changed, and the log shows the text
        // after "SEND> " exactly as typed.
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("  MEAS:volt? ;x"));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEND>   MEAS:volt? ;x"));
    }

    // --- menus that write the mailbox ------------------------------------

    void menuRequests_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        // An empty text means the action leaves the mailbox text that was posted before it; an
        // empty logged means the log stays empty.
        QTest::newRow("generate pulses") << "GeneratePulsesMN" << int(CMD_PULSE_TRAIN) << ""
                                         << "";
        QTest::newRow("receive data") << "getdata" << int(CMD_READ_ALL) << ""
                                      << "";
        QTest::newRow("highlight") << "highlightum" << int(CMD_SEND_READ) << "SYSTem:FROntpanel:HIGhlight"
                                   << "SEND> SYSTem:FROntpanel:HIGhlight";
        QTest::newRow("cards") << "GetInterfaceCardsMN" << int(CMD_SEND_READ) << "system:interface:type all?"
                               << "SEND> system:interface:type all?";
        // This action posts Syst:Err? without writing a log line.
        QTest::newRow("last error") << "lasterr_mn" << int(CMD_SEND_READ) << "Syst:Err?"
                                    << "";
        // logingmi and pulsingmi each appear twice: the window keeps their tick between rows, so
        // the first trigger ticks (on) and the second unticks (off), and the rows must stay in
        // this order.
        QTest::newRow("detail log on") << "logingmi" << int(CMD_DETAIL_LOG_ON) << ""
                                       << "";
        QTest::newRow("detail log off") << "logingmi" << int(CMD_DETAIL_LOG_OFF) << ""
                                        << "";
        QTest::newRow("pulsating on") << "pulsingmi" << int(CMD_PULSATE_ON) << ""
                                      << "";
        QTest::newRow("pulsating off") << "pulsingmi" << int(CMD_PULSATE_OFF) << ""
                                       << "";
    }

    void menuRequests()
    {
        QFETCH(QString, action);
        QFETCH(int, request);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        comm->ui->clearlogmn->trigger();
        // A known text lets the test tell an action that keeps the mailbox text from one that
        // replaces it.
        Mailbox->Post(CMD_NONE, QStringLiteral("before"));
        comm->findChild<QAction *>(action)->trigger();
        QCOMPARE(Mailbox->PendingCmd, request);
        QCOMPARE(Mailbox->PendingCmdText, text.isEmpty() ? QStringLiteral("before") : text);
        QCOMPARE(logged.isEmpty() ? QString() : stripStamp(lastLogLine(comm)), logged);
        if (logged.isEmpty())
            QCOMPARE(comm->LogLineCount(), 0);
    }

    void measureAutomatically()
    {
        comm->ui->measautomn->trigger();   // unticks
        QVERIFY(!comm->ui->measautomn->isChecked());
        // Unticking posts the idle request and records that automatic measurement is off; ticking
        // again posts a poll and clears that flag.
        QCOMPARE(Mailbox->PendingCmd, int(CMD_IDLE));
        QVERIFY(Wanted.MeasureAutoOff);
        comm->ui->measautomn->trigger();
        QVERIFY(comm->ui->measautomn->isChecked());
        QCOMPARE(Mailbox->PendingCmd, int(CMD_POLL));
        QVERIFY(!Wanted.MeasureAutoOff);
    }

    void allowPudColour()
    {
        // The option starts ticked, so the first click turns the setting off and the second turns
        // it back on.
        comm->ui->AllowB_PUDmn->trigger();
        QVERIFY(!Settings.AllowPudColour);
        comm->ui->AllowB_PUDmn->trigger();
        QVERIFY(Settings.AllowPudColour);
    }

    void fastMode()
    {
        // Unticked first so the two messages below start from off.
        comm->ui->fastmodecb->setChecked(false);
        Router::sendComm(CC_FAST_MODE_ON);
        // Sent twice: switching on is not a toggle, and the second message leaves fast mode on
        // with a poll interval of 7 and an idle sleep of 4.
        Router::sendComm(CC_FAST_MODE_ON);
        QVERIFY(comm->ui->fastmodecb->isChecked());
        QCOMPARE(Session.PollInterval.load(), 7);
        QCOMPARE(Session.IdleSleep.load(), 4);
        Router::sendComm(CC_FAST_MODE_TOGGLE);
        QVERIFY(!comm->ui->fastmodecb->isChecked());
        // Off gives 92 and 10; the menu click below switches between the same two pairs.
        QCOMPARE(Session.PollInterval.load(), 92);
        QCOMPARE(Session.IdleSleep.load(), 10);
        comm->ui->fastmodecb->trigger();   // the menu click
        QVERIFY(comm->ui->fastmodecb->isChecked());
        QCOMPARE(Session.PollInterval.load(), 7);
        comm->ui->fastmodecb->trigger();
        QVERIFY(!comm->ui->fastmodecb->isChecked());
        QCOMPARE(Session.IdleSleep.load(), 10);
    }

    void clockItemsAndDetailLogOff()
    {
        // lParam 1 enables both clock items, which start disabled.
        Router::sendComm(CC_ENABLE_CLOCK_ITEMS, 1);
        QVERIFY(comm->ui->readdatemn->isEnabled());
        QVERIFY(comm->ui->setdatemn->isEnabled());
        comm->ui->readdatemn->trigger();
        QCOMPARE(Mailbox->PendingCmd, int(CMD_READ_CLOCK));
        comm->ui->setdatemn->trigger();
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SET_CLOCK));
        comm->ui->logingmi->setChecked(true);
        Mailbox->Clear();
        // The message unticks Detailed Logging but, unlike the menu click in menuRequests, posts
        // nothing: the cleared mailbox stays at CMD_NONE.
        Router::sendComm(CC_DETAIL_LOG_OFF);
        QVERIFY(!comm->ui->logingmi->isChecked());
        QCOMPARE(Mailbox->PendingCmd, int(CMD_NONE));
    }

    // --- dispatch --------------------------------------------------------

    void requestCodes_data()
    {
        // Each dispatch code and the request it posts; codes with no meaning here are ignored and
        // leave the mailbox as it was.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("request");
        QTest::newRow("measure") << int(CC_MEASURE) << int(CMD_POLL);
        QTest::newRow("macro") << int(CC_MACRO) << int(CMD_MACRO);
        QTest::newRow("resend") << int(CC_RESEND) << int(CMD_SEND_CHECKED);
        QTest::newRow("output check") << int(CC_OUTPUT_CHECK) << int(CMD_OUTPUT_CHECK);
        QTest::newRow("reset energy") << int(CC_RESET_ENERGY) << int(CMD_RESET_ENERGY);
        QTest::newRow("read clock") << int(CC_READ_CLOCK) << int(CMD_READ_CLOCK);
        QTest::newRow("set clock") << int(CC_SET_CLOCK) << int(CMD_SET_CLOCK);
        QTest::newRow("code 4 ignored") << 4 << int(CMD_NONE);
        QTest::newRow("code 106 ignored") << 106 << int(CMD_NONE);
        QTest::newRow("code 200 ignored") << 200 << int(CMD_NONE);
        QTest::newRow("code -1 ignored") << -1 << int(CMD_NONE);
    }

    void requestCodes()
    {
        QFETCH(int, code);
        QFETCH(int, request);
        comm->ui->clearlogmn->trigger();
        // The text is posted beforehand; these codes change only the request code and keep the
        // text.
        Mailbox->Post(CMD_NONE, QStringLiteral("kept"));
        Router::sendComm(code, 1);
        QCOMPARE(Mailbox->PendingCmd, request);
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("kept"));
        // None of these codes writes to the log.
        QCOMPARE(comm->LogLineCount(), 0);
    }

    void resendAfterOutputState()
    {
        // With output wanted on, the output-state composer posts "output 1" as a plain send and
        // logs it.
        Wanted.OutputWanted = true;
        Router::sendComm(CC_OUTPUT_STATE);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEND));
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("output 1"));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEND> output 1"));
        Mailbox->Take(false);   // the session took it
        // After the session has taken the request, a resend posts the same text again, now as a
        // checked send.
        Router::sendComm(CC_RESEND);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEND_CHECKED));
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("output 1"));
    }

    void trigger()
    {
        // Posts the immediate-trigger command as a plain send.
        Router::sendComm(CC_TRIGGER, 1);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEND));
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("trig:imm"));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEQ Trigger:Immediatetrig:imm"));
    }

    void sequencer_data()
    {
        // The sequencer action passed as lParam, which the dispatch stores unchanged under the
        // session lock.
        QTest::addColumn<int>("action");
        QTest::newRow("stop") << 1;
        QTest::newRow("pause") << 2;
        QTest::newRow("run") << 3;
        QTest::newRow("continue") << 4;
    }

    void sequencer()
    {
        QFETCH(int, action);
        comm->ui->clearlogmn->trigger();
        Router::sendComm(CC_SEQUENCER, action);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEQUENCER));
        // SessionLockedCopy reads the record under its lock, so the value seen is the one the
        // dispatch stored.
        QCOMPARE(SessionLockedCopy().SeqState, action);
        QCOMPARE(comm->LogLineCount(), 0);
    }

    void selectSequence()
    {
        WithSessionLock([](SessionGuardedRecord &locked) { locked.SeqName = QStringLiteral("TEST"); });
        // lParam 0 composes nothing; 1 sends "prog:sel:nam " followed by the name held in the
        // locked session record.
        Router::sendComm(CC_SELECT_SEQUENCE, 0);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_NONE));
        Router::sendComm(CC_SELECT_SEQUENCE, 1);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEND));
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("prog:sel:nam TEST"));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEND> prog:sel:nam TEST"));
    }

    void programClock()
    {
        // lParam is taken as seconds: 3725 is 1 h 2 min 5 s.
        Router::sendComm(CC_CLOCK_SET, 3725);
        QCOMPARE(SessionLockedCopy().SessionWork.RunSeconds, 3725);
        Router::sendComm(CC_CLOCK_RESET);
        QCOMPARE(SessionLockedCopy().SessionWork.RunSeconds, 0);
    }

    void outputOkAck()
    {
        Router::sendComm(CC_OUTPUT_OK_ACK);
        // The acknowledgement reaches the spy as a posted event, so QTRY lets the event loop run
        // until it arrives.
        QTRY_COMPARE(spy.events.size(), 1);
        QCOMPARE(spy.events.first().first, 129);
        QCOMPARE(spy.events.first().second, qintptr(0));
    }

    // Composers through the dispatch while a session is online (the mailbox
    // is only looked at; no session thread runs here).
    void composersOnline_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("cp");
        QTest::addColumn<bool>("psc");
        QTest::addColumn<bool>("p150");
        QTest::addColumn<QString>("line");
        // Set-points of 12.3456 V, 1 A and 1499.6 W appear as 12.346, 1.000 and 1500: voltage and
        // current with three decimals, power rounded to a whole number. Power is added only for a
        // CP model; with IsPscEth and IsP150P300 both set, neither power nor output 1 is added.
        QTest::newRow("set-points plain") << int(CC_SEND_SETPOINTS) << false << false << false
                                          << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000;output 1";
        QTest::newRow("set-points cp")
            << int(CC_SEND_SETPOINTS) << true << false << false
            << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000;sour:pow 1500;output 1";
        QTest::newRow("set-points p150") << int(CC_SEND_SETPOINTS) << false << true << true
                                         << "SYST:COM:WAT SET,5000;sour:volt 12.346;sour:curr 1.000";
        // Negative set-points of -2.5 A and -100.4 W become -2.500 and -100.
        QTest::newRow("negative cp") << int(CC_SEND_NEG_SETPOINTS) << true << false << false
                                     << "SYST:COM:WAT SET,5000;sour:curr:neg -2.500;sour:pow:neg -100;output 1";
    }

    void composersOnline()
    {
        QFETCH(int, code);
        QFETCH(bool, cp);
        QFETCH(bool, psc);
        QFETCH(bool, p150);
        QFETCH(QString, line);
        // Only the online flag is set; no session thread runs, so the posted request stays in the
        // mailbox where it can be checked.
        Unit.SessionOnline = true;
        Unit.IsCpModel = cp;
        Unit.IsPscEth = psc;
        Unit.IsP150P300 = p150;
        Wanted.OutputWanted = true;
        Wanted.SetpointVolt = 12.3456;
        Wanted.SetpointAmp = 1.0;
        Wanted.SetpointPow = 1499.6;
        Wanted.SetpointNegAmp = -2.5;
        Wanted.SetpointNegPow = -100.4;
        Router::sendComm(code);
        // Composed set-points go out as a checked send and are logged with the same text.
        QCOMPARE(Mailbox->PendingCmd, int(CMD_SEND_CHECKED));
        QCOMPARE(Mailbox->PendingCmdText, line);
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEND> ") + line);
    }

    void setpointsAskForMeasurementWhenNotMeasuring()
    {
        Unit.SessionOnline = true;
        // With automatic measurement off, sending set-points also asks the front window, with
        // lParam 1, to measure after the output changes.
        Wanted.MeasureAutoOff = true;
        Router::sendComm(CC_SEND_SETPOINTS);
        QTRY_COMPARE(spy.events.size(), 1);
        QCOMPARE(spy.events.first().first, int(FE_MEASURE_AFTER_OUTPUT));
        QCOMPARE(spy.events.first().second, qintptr(1));
    }

    void setpointsOfflineComposeNothing_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cp");
        // An offline session, or negative set-points on a model that is not CP: nothing is
        // composed, posted or logged.
        QTest::newRow("set-points offline") << int(CC_SEND_SETPOINTS) << false << true;
        QTest::newRow("negative offline") << int(CC_SEND_NEG_SETPOINTS) << false << true;
        QTest::newRow("negative, not cp") << int(CC_SEND_NEG_SETPOINTS) << true << false;
    }

    void setpointsOfflineComposeNothing()
    {
        QFETCH(int, code);
        QFETCH(bool, online);
        QFETCH(bool, cp);
        comm->ui->clearlogmn->trigger();
        Unit.SessionOnline = online;
        Unit.IsCpModel = cp;
        // The mailbox keeps this text when nothing is composed.
        Mailbox->Post(CMD_NONE, QStringLiteral("old"));
        Router::sendComm(code);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_NONE));
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("old"));
        QCOMPARE(comm->LogLineCount(), 0);
    }

    void twoComposersInOneEventLastWins()
    {
        Unit.SessionOnline = true;
        WithSessionLock([](SessionGuardedRecord &locked) { locked.SeqName = QStringLiteral("TEST"); });
        // Two composers before the session takes anything: the mailbox holds a single request, so
        // the second text replaces the first, and the last log line is the second.
        Router::sendComm(CC_OUTPUT_STATE);
        Router::sendComm(CC_SELECT_SEQUENCE, 1);
        QCOMPARE(Mailbox->PendingCmdText, QStringLiteral("prog:sel:nam TEST"));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("SEND> prog:sel:nam TEST"));
    }

    // I/O and sink lines without a session are logged as not sent.
    void stateLinesWithoutSession_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // Digital outputs: slot 3 and value 5 give "3,5". Relays: 5 is binary 0101, so relays 1
        // and 3 are on and 2 and 4 off, each in its own command for slot 2. Sink: 9 is binary
        // 1001, so enable and output are 1, rsd and interlock 0.
        QTest::newRow("digital outputs") << int(CC_SEND_DIGITAL_OUTPUTS) << "SYST:INT:DIO:OUT 3,5";
        QTest::newRow("relays")
            << int(CC_SEND_RELAYS)
            << "SYST:INT:ICO:REL 2,1,1;SYST:INT:ICO:REL 2,2,0;SYST:INT:ICO:REL 2,3,1;SYST:INT:ICO:REL 2,4,0;";
        QTest::newRow("sink") << int(CC_SEND_SINK)
                              << "syst:pow enable,1;syst:pow rsd,0;syst:pow interlock,0;syst:pow output,1;";
    }

    void stateLinesWithoutSession()
    {
        QFETCH(int, code);
        QFETCH(QString, line);
        Unit.SessionOnline = true;   // left over: no session thread runs
        Unit.DigioSlot = 3;
        Wanted.DioOutWanted = 5;
        Unit.IsoSlot = 2;
        Wanted.IsoRelays = 5;
        Wanted.SinkSettings = 9;
        // These lines are not posted to the mailbox; the log shows them after the "NOT SENT (no
        // session)> " prefix.
        Router::sendComm(code);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_NONE));
        QCOMPARE(stripStamp(lastLogLine(comm)), QStringLiteral("NOT SENT (no session)> ") + line);
    }

    // --- Adjustment page ---------------------------------------------------

    void graphSpacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        // A number followed by ms is read; values below 5, such as 3 and -7, become 5; texts that
        // are not a plain number, the empty text and eleven nines all end at 8.
        QTest::newRow("12 ms") << "12 ms" << 12;
        QTest::newRow("3") << "3" << 5;
        QTest::newRow("abc") << "abc" << 8;
        QTest::newRow("-7") << "-7" << 5;
        QTest::newRow("1-2") << "1-2" << 8;
        QTest::newRow("empty") << "" << 8;
        QTest::newRow("too long") << "99999999999" << 8;
    }

    void graphSpacing()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        comm->ui->AddGraphDelay->setText(typed);
        pressEnter(comm->ui->AddGraphDelay);
        QCOMPARE(Session.GraphAddEvery.load(), value);
        // The edit is rewritten from the stored value followed by " ms", so a typed "3" shows as
        // "5 ms".
        QCOMPARE(comm->ui->AddGraphDelay->text(), QString::number(value) + QStringLiteral(" ms"));
    }

    void saveSpacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // Durations are read with units: 2m is 120 s, shown back as "2m 0s"; 90 is 90 s, shown as
        // "1m 30s"; -1 and a text with a dash inside show "Disabled".
        QTest::newRow("2m") << "2m" << 120 << "2m 0s";
        QTest::newRow("-1") << "-1" << -1 << "Disabled";
        QTest::newRow("inner dash") << "1-h" << -1 << "Disabled";
        QTest::newRow("xyz") << "xyz" << -3 << "0s";
        QTest::newRow("90") << "90" << 90 << "1m 30s";
    }

    void saveSpacing()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(QString, shown);
        comm->ui->saveveryed->setText(typed);
        pressEnter(comm->ui->saveveryed);
        // The value is stored first, and the edit is then rewritten from it.
        QCOMPARE(Settings.SaveMeasEvery.load(), value);
        QCOMPARE(comm->ui->saveveryed->text(), shown);
    }

    void limitEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // Edits show two decimals while the stored value keeps what was typed: -0.126 is stored
        // unchanged and shown as -0.13; abc and inf store 0.
        QTest::newRow("rmin 1.5") << "oc_rmine"
                                  << "1.5" << 1.5 << "1.50";
        QTest::newRow("rmax abc") << "oc_rmaxe"
                                  << "abc" << 0.0 << "0.00";
        QTest::newRow("pmax") << "oc_pmaxe"
                              << "250" << 250.0 << "250.00";
        QTest::newRow("vmin neg") << "oc_vmine"
                                  << "-0.126" << -0.126 << "-0.13";
        QTest::newRow("amax inf") << "oc_amaxe"
                                  << "inf" << 0.0 << "0.00";
    }

    void limitEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // The page is enabled and shown so its edits take focus events; limitEditKeyFilter later
        // types into it without enabling it again.
        comm->ui->SetTS->setEnabled(true);
        comm->show();
        comm->ui->compc->setCurrentWidget(comm->ui->SetTS);
        QLineEdit *e = comm->findChild<QLineEdit *>(edit);
        e->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);   // the edit is left
        QCoreApplication::sendEvent(e, &out);
        QCOMPARE(e->text(), shown);
        // Each edit's setting, to check what its text was stored as.
        const std::map<QString, std::atomic<double> *> vars = {{"oc_rmine", &Settings.ResMin},
                                                               {"oc_rmaxe", &Settings.ResMax},
                                                               {"oc_pmaxe", &Settings.PowMax},
                                                               {"oc_vmine", &Settings.VoltMin},
                                                               {"oc_amaxe", &Settings.AmpMax}};
        QCOMPARE(vars.at(edit)->load(), value);
        comm->hide();
    }

    void limitEditKeepsTextWhenWindowLosesFocus()
    {
        QLineEdit *e = comm->ui->oc_amine;
        Settings.AmpMin = 7;
        e->setText(QStringLiteral("1,5"));
        // Losing focus because another window became active is not leaving the edit: neither the
        // text nor the setting changes.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(e, &away);
        QCOMPARE(e->text(), QStringLiteral("1,5"));
        QCOMPARE(Settings.AmpMin.load(), 7.0);
    }

    void limitEditKeyFilter()
    {
        comm->show();
        comm->ui->compc->setCurrentWidget(comm->ui->SetTS);
        QLineEdit *e = comm->ui->oc_pmine;
        e->clear();
        e->setFocus();
        // The key filter turns the comma into a point and drops the letter, plus sign and space,
        // which leaves 1.52.
        QTest::keyClicks(e, QStringLiteral("1,5x+ 2"));
        QCOMPARE(e->text(), QStringLiteral("1.52"));
        comm->ui->CheckVoltLE->clear();
        // The voltage edit uses the same filter, so the letter is dropped.
        QTest::keyClicks(comm->ui->CheckVoltLE, QStringLiteral("a3.2"));
        QCOMPARE(comm->ui->CheckVoltLE->text(), QStringLiteral("3.2"));
        comm->hide();
    }

    void checkBoxesSetFlags()
    {
        comm->ui->OutputCheckCB->setChecked(true);
        comm->ui->oc_powcb->setChecked(true);
        QVERIFY(Settings.OutputCheck);
        QVERIFY(Settings.CheckPowOn);
        // A click goes through the same tick change as setChecked.
        comm->ui->oc_powcb->click();
        QVERIFY(!Settings.CheckPowOn);
        comm->ui->OutputCheckCB->setChecked(false);
        QVERIFY(!Settings.OutputCheck);
    }

    void showRefreshesAdjustment()
    {
        comm->hide();
        comm->ui->SetTS->setEnabled(false);
        // The edits and boxes are filled from these shared values when the window is shown.
        Settings.SaveMeasEvery = -3;
        Session.GraphAddEvery = 20;
        Settings.CheckDelay = 250;
        Settings.CheckSetVolt = 1.5;
        Settings.CheckSetAmp = 0.25;
        Settings.ResMin = 1;
        Settings.ResMax = 1000.5;
        Settings.OutputCheck = true;
        Settings.CheckResOn = true;
        Settings.CheckPowOn = false;
        Session.ShiftHeld = false;
        // Selected before showing; showing returns the window to the Communicate tab.
        comm->ui->compc->setCurrentWidget(comm->ui->SetTS);
        comm->show();
        QCOMPARE(comm->ui->compc->currentWidget(), comm->ui->commTS);
        QCOMPARE(comm->ui->saveveryed->text(), QStringLiteral("Disabled"));
        QCOMPARE(comm->ui->AddGraphDelay->text(), QStringLiteral("20 ms"));
        QCOMPARE(comm->ui->checkdelayLE->text(), QStringLiteral("250"));
        QCOMPARE(comm->ui->CheckVoltLE->text(), QStringLiteral("1.50"));
        QCOMPARE(comm->ui->CheckAmpLE->text(), QStringLiteral("0.25"));
        QCOMPARE(comm->ui->oc_rmine->text(), QStringLiteral("1.00"));
        QCOMPARE(comm->ui->oc_rmaxe->text(), QStringLiteral("1000.50"));
        QVERIFY(comm->ui->OutputCheckCB->isChecked());
        QVERIFY(comm->ui->oc_rescb->isChecked());
        QVERIFY(!comm->ui->oc_powcb->isChecked());
        // Shown without Shift held, the page stays disabled; shown with Shift held, it is enabled,
        // and a later show without Shift leaves it enabled.
        QVERIFY(!comm->ui->SetTS->isEnabled());
        comm->hide();
        Session.ShiftHeld = true;
        comm->show();
        QVERIFY(comm->ui->SetTS->isEnabled());
        comm->hide();
        Session.ShiftHeld = false;
        comm->show();
        QVERIFY(comm->ui->SetTS->isEnabled());   // stays enabled
        comm->close();
        QVERIFY(!comm->isVisible());   // closing hides
        // The handle stays set after closing, and the Close window item hides the window the same
        // way.
        QCOMPARE(hComm.load() != 0, true);
        comm->ui->MenuItem2->trigger();
        QVERIFY(!comm->isVisible());
    }

    // --- connect state without a unit -------------------------------------

    void disconnectWithoutSession()
    {
        Windows->TitleText = QStringLiteral("Bench");
        front->setWindowTitle(QStringLiteral("Vexal Controller - Bench"));
        // Twice without a session: each click posts FE_DISCONNECTED with lParam 2 and sets the
        // titles again.
        comm->disconnectbClick();
        comm->disconnectbClick();
        // With a title text set, both the application title and the front window's title become
        // that text plus " Disconnected".
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Bench Disconnected"));
        QCOMPARE(front->windowTitle(), QStringLiteral("Bench Disconnected"));
        QTRY_COMPARE(spy.events.size(), 2);
        for (const auto &e : spy.events)
            QCOMPARE(e, (QPair<int, qintptr>(FE_DISCONNECTED, 2)));
        // Connect is enabled again, while Send and the web page item are disabled.
        QVERIFY(comm->ui->connectb->isEnabled());
        QVERIFY(!comm->ui->sendb->isEnabled());
        QVERIFY(!comm->ui->openpsuwebpMN->isEnabled());

        Windows->TitleText.clear();
        front->setWindowTitle(QStringLiteral("Main"));
        comm->disconnectbClick();
        // With no title text, the application title falls back to its default, and the front
        // window's own title is left as it was.
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Ulvo Vexaline power supply controller"));
        QCOMPARE(front->windowTitle(), QStringLiteral("Main"));
    }

    void staleDisconnectIgnored()
    {
        // Disabled here so that a handled disconnect shows by enabling it again.
        comm->ui->connectb->setEnabled(false);
        Router::sendComm(CC_DISCONNECT, 12345);   // from a session that is gone
        // A disconnect whose lParam names no current session changes nothing and posts no front
        // event.
        QVERIFY(!comm->ui->connectb->isEnabled());
        QCoreApplication::processEvents();
        QCOMPARE(spy.events.size(), 0);
        Router::sendComm(CC_DISCONNECT, 0);   // from the main window
        // lParam 0 is handled, so Connect is enabled again.
        QVERIFY(comm->ui->connectb->isEnabled());
    }

    // --- web page --------------------------------------------------------

    void webPage_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("opened");
        QTest::newRow("address") << "192.168.0.151"
                                 << "http://192.168.0.151";
        QTest::newRow("name") << "psu7.lab"
                              << "http://psu7.lab";
        QTest::newRow("injected") << "1.2.3.4\";xdg-open x;\""
                                  << "";
        QTest::newRow("path") << "1.2.3.4/../../etc"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        // Opened as validated: never read as octal or as a number of another form.
        QTest::newRow("leading zero") << "192.168.0.075"
                                      << "http://192.168.0.75";
        QTest::newRow("hex number") << "0x7f000001"
                                    << "";
        QTest::newRow("short form") << "127.1"
                                    << "";
    }

    void webPage()
    {
        QFETCH(QString, host);
        QFETCH(QString, opened);
        UrlCatcher catcher;
        // Both schemes go to the catcher, so no browser starts, and a host turned into a local
        // file URL would be caught and counted too.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        comm->ui->clearlogmn->trigger();
        comm->ui->hoste->setText(host);
        // Enabled by hand, since the item is otherwise enabled only once a connection exists.
        comm->ui->openpsuwebpMN->setEnabled(true);
        comm->ui->openpsuwebpMN->trigger();
        // The handlers are removed right after the trigger, so the local catcher does not stay
        // registered once it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (opened.isEmpty()) {
            QCOMPARE(catcher.urls.size(), 0);
            // A refused host opens nothing, and the last log line gives the reason.
            QVERIFY(stripStamp(lastLogLine(comm)).startsWith(QStringLiteral("Web page not opened")));
        } else {
            QCOMPARE(catcher.urls.size(), 1);
            QCOMPARE(catcher.urls.first().toString(), opened);
            // The host must parse the same as in the expected URL, so nothing after the host can
            // change where the URL points.
            QCOMPARE(catcher.urls.first().host(), QUrl(opened).host());
            // Opening the page writes nothing to the log.
            QCOMPARE(comm->LogLineCount(), 0);
        }
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestCommWindow)
#include "tst_comm_window.moc"
