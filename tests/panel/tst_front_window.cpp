// The main window's frame: components, pages and menu, the layouts with the
// docked graph window, the close path and the front-event dispatch.
#include "core/colours.h"
#include "core/command_line.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "discovery/discovery_window.h"
#include "link/comm_window.h"
#include "panel/front_discovery.h"
#include "panel/front_window.h"
#include "recording/graph_view.h"
#include "recording/graph_window.h"
#include "testsupport.h"

#include "ui_PsuFrontpF.h"
#include "ui_psucomf.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// Catches the URLs the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to open is appended in arrival order, so urlsGoThroughTheDesktop can compare
    // the whole list, folder first and web address second.
    QList<QUrl> urls;
public slots:
    // The slot's name must stay "open": QDesktopServices::setUrlHandler is given that method name
    // as a string and calls it with each URL sent to the registered scheme.
    void open(const QUrl &url) { urls << url; }
};

// Answers the next message box with the given button and remembers it.
struct BoxAnswer {
    // Filled from the message box that answerNextBox finds, just before it clicks it. They stay
    // empty if no box ever appeared.
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The set of standard buttons the box offered. closeWhileConnected expects exactly Yes | No.
    QMessageBox::StandardButtons buttons;
    // Set only when a QMessageBox was found and answered. The test reads this, not the empty
    // strings, to tell that no box came.
    bool seen = false;
};

// The caller's blocking call (close(), or an event that shows a box) runs the box's own modal
// loop, so the answer has to come from a timer firing inside that loop. The poll repeats every 10
// ms until a message box is the active modal widget. The BoxAnswer must outlive that moment, and
// button must be one of the box's standard buttons.
void answerNextBox(BoxAnswer *answer, QMessageBox::StandardButton button)
{
    // The timer has no parent; it removes itself through deleteLater once it has answered a box.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, button] {
        // Any other modal widget, or none, fails the cast, and the poll simply retries on the next
        // tick.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The box's text, title, icon and buttons are copied before the click, because the click
        // closes the box.
        answer->text = box->text();
        answer->title = box->windowTitle();
        answer->icon = box->icon();
        answer->buttons = box->standardButtons();
        answer->seen = true;
        box->button(button)->click();
        // Stopped first so no further tick runs. deleteLater rather than delete, because this code
        // runs inside the timer's own timeout signal.
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// Processes events for ms, and at least once: on a loaded machine the time
// may be gone before the first round, and the events posted so far must
// still be handled.
void processFor(int ms)
{
    // The clock starts before the first round, so the loop always runs at least once, as the
    // comment above requires.
    QElapsedTimer t;
    t.start();
    // Each round handles events for at most 5 ms, so the loop overshoots ms by at most about one
    // round.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

}   // namespace

// One fixture serves every case. It holds the three windows made by CreateWindows, redirects the
// communication window's handle to commSpy, and remembers which test function the current window
// was made for.
class TestFrontWindow : public QObject
{
    Q_OBJECT

    TPsuFrontpF *front = nullptr;
    // Both pointers are filled by CreateWindows and handed back to DeleteWindows in destroy.
    Tpsucomf *comm = nullptr;
    TNgrafF *graph = nullptr;
    // Records every code sent to hComm while a test runs. Tests compare its list exactly, so
    // create clears it after the windows are made.
    MessageRecorder commSpy;
    // The handle the communication window holds, kept so that destroy can put it back into hComm
    // before the window is deleted.
    Handle commOwnHandle = 0;
    QString dataDir;                             // the windows' data folder in these tests
    // Made on the first frameComponents row that needs it and reused by all later rows.
    // cleanupTestCase releases it before the windows go.
    std::unique_ptr<QMainWindow> designedForm;   // the form alone, as designed
    // Read by init to decide whether a new row may reuse the window made for an earlier row.
    QString windowFor;                           // the test function the window was made for

    // Order matters here. Old windows go first, then the shared state is reset. The data folder is
    // set next, and only then are the windows made. hComm is swapped after creation, once the
    // communication window has registered its own handle.
    void create()
    {
        // Deleting first means every case starts from a fresh shared state rather than one left by
        // the previous case.
        destroy();
        ResetSharedState();
        // Set after the reset and before the windows are made.
        Folders.DataDir = dataDir;
        CreateWindows(front, comm, graph);
        // The window's own handle is saved here. Without it, destroy could not hand the right
        // handle back for unregistering.
        commOwnHandle = hComm;
        hComm = commSpy.handle();   // the communication window's codes go to the spy
        // Codes sent while the window was being made are dropped, so each test sees only the codes
        // its own steps cause.
        commSpy.clear();
        front->show();
        // Waits for the offscreen platform to expose the window, so geometry and visibility checks
        // see a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(front));
        // Delivers the events queued by the first showing before the test starts.
        QCoreApplication::processEvents();
    }

    // Safe to call with no windows made; cleanupTestCase and create both call it.
    void destroy()
    {
        if (comm)
            hComm = commOwnHandle;   // the window unregisters the handle it holds
        DeleteWindows(front, comm, graph);
    }

    // A lookup by object name that returns null when nothing matches. Callers wrap the result in
    // QVERIFY2 with the name, so a missing widget names itself in the failure.
    QWidget *widget(const QString &name) const { return front->findChild<QWidget *>(name); }
    // The same lookup for actions; menu() uses it for every item row.
    QAction *action(const QString &name) const { return front->findChild<QAction *>(name); }

private slots:
    // Runs once, before any window exists.
    void initTestCase()
    {
        // The spy gets its own registration, which lives until cleanupTestCase releases it.
        commSpy.registerAlone();
        // The reporter is an empty lambda, so exception reports through the Router are discarded
        // during the tests.
        Router::setExceptionReporter([](const QString &) {});
        // The trailing slash is part of Folders.DataDir, and urlsGoThroughTheDesktop builds its
        // expected file URL from that same value.
        dataDir = QDir::tempPath() + QStringLiteral("/vardix-data/");
    }

    // The designed form goes first, then the windows, and last the spy's registration, so the
    // spy's handle stays registered while the windows are torn down.
    void cleanupTestCase()
    {
        designedForm.reset();
        destroy();
        commSpy.registration.release();
    }

    // A new window for every case; the rows of a table that only reads the
    // window share the one made for its first row.
    void init()
    {
        // Functions whose rows only read the window. Their rows share one window, which saves a
        // creation per row; a table of some forty menu rows is the clearest case.
        static const QStringList readOnly = {QStringLiteral("frameComponents"), QStringLiteral("menu"),
                                             QStringLiteral("unknownCodesDoNothing")};
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        // The window is reused only when all three hold: a window exists, it was made for this
        // same function, and that function is read-only. The first row of any other function gets
        // a new window.
        if (front && function == windowFor && readOnly.contains(function))
            return;
        create();
        // Remembered after creation, so the next row of the same function can find it.
        windowFor = function;
    }

    // ---- The frame ------------------------------------------------------
    void frameComponents_data()
    {
        // Object name of the live widget, also looked up in the designed form.
        QTest::addColumn<QString>("name");
        // A class name, checked with QObject::inherits, so a subclass also passes.
        QTest::addColumn<QString>("kind");
        // Geometry only where the window computes it (layouts, anchors,
        // the status row); null: the form's own, not asserted again here;
        // an invalid size: only the place.
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("visible");
        // A null QString. Rows pass it where a caption or hint is not checked, because
        // frameComponents tests with isNull.
        const QString none;
        // QRect() is a null rectangle, so the panel's place is left to the form and not asserted
        // here.
        QTest::newRow("panelv") << "panelv"
                                << "TPanel" << QRect() << none << none << true;
        QTest::newRow("panela") << "panela"
                                << "TPanel" << QRect() << none << none << true;
        QTest::newRow("panelp") << "panelp"
                                << "TPanel" << QRect() << none << none << true;
        QTest::newRow("panelr") << "panelr"
                                << "TPanel" << QRect() << none << none << true;
        QTest::newRow("statuslabel") << "statuslabel"
                                     << "QLabel" << QRect() << "UNKNOWN"
                                     << " PSU Status " << true;
        // 424 is the status row's top in the 792-high narrow window, the same value
        // narrowThresholds expects from 496 pixels upward.
        QTest::newRow("runpan") << "runpan"
                                << "TPanel" << QRect(17, 424, 109, 32) << "Status"
                                << " Program status " << true;
        // Expected hidden until a notice shows it; outputCheckNotices shows and hides it.
        QTest::newRow("freezel") << "freezel"
                                 << "QLabel" << QRect(160, 424, 186, 21) << "Graph Paused!" << none << false;
        // QSize() is invalid, so only the place is compared. 430 is the row top 424 plus 6, the
        // same offset narrowThresholds checks for seqstl.
        QTest::newRow("seqstl") << "seqstl"
                                << "QLabel" << QRect(QPoint(364, 430), QSize()) << "q"
                                << " Sequence status " << true;
        QTest::newRow("outindpan") << "outindpan"
                                   << "TPanel" << QRect(392, 424, 109, 32) << "Output"
                                   << "output status" << true;
        // The page control follows the bottom edge: client height - status bar - top - 8.
        QTest::newRow("tabInfo") << "tabInfo"
                                 << "QTabWidget" << QRect(8, 464, 504, 792 - 23 - 464 - 8) << none << none << true;
        QTest::newRow("Button1") << "Button1"
                                 << "QPushButton" << QRect() << "color SN inc" << none << false;
        QTest::newRow("colorpan_top") << "colorpan_top"
                                      << "TPanel" << QRect(0, 0, 520, 10) << none << none << false;
        // The top is 792 - 23 - 8 = 761, so the 8-pixel strip ends right above the 23-pixel status
        // bar.
        QTest::newRow("colorpan_bottom") << "colorpan_bottom"
                                         << "TPanel" << QRect(0, 792 - 23 - 8, 520, 8) << none << none << false;
        // Null geometry: the status bar's place is left to the form, and windowProperties checks
        // its height of 23.
        QTest::newRow("frontstb") << "frontstb"
                                  << "TStatusLine" << QRect() << none << none << true;
        QTest::newRow("psuinfost") << "psuinfost"
                                   << "QLabel" << QRect() << none << " PSU info, DoubleClick to copy to Clipboard "
                                   << false;
    }

    // Each row checks one widget: its type, place and visibility on the live window, and its
    // caption and hint on the form as designed.
    void frameComponents()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, visible);
        // The frame as the window keeps it: after the main timer's first
        // tick (it draws the start picture and docks the graph).
        QTRY_VERIFY_WITH_TIMEOUT(!Windows->StartPicturePending, 30000);
        QWidget *w = widget(name);
        QVERIFY2(w, qPrintable(name));
        // inherits compares meta-object class names, so kind must be spelled exactly as the class
        // is registered.
        QVERIFY(w->inherits(kind.toLatin1().constData()));
        // A null rectangle skips the place check. An empty size keeps the place check but skips
        // the size check, as the seqstl row needs.
        if (!geometry.isNull()) {
            QCOMPARE(w->pos(), geometry.topLeft());
            if (!geometry.size().isEmpty())
                QCOMPARE(w->size(), geometry.size());
        }
        // Captions and hints as the form gives them (the running window's
        // displays may already show values).
        if (!designedForm) {
            designedForm = std::make_unique<QMainWindow>();
            Ui::TPsuFrontpF form;
            form.setupUi(designedForm.get());
        }
        // Every row's widget must exist in the designed form too, even where caption and hint are
        // null.
        QWidget *designed = designedForm->findChild<QWidget *>(name);
        QVERIFY(designed);
        // The caption is compared by widget type. A caption given for a type not listed here goes
        // unchecked.
        if (!caption.isNull()) {
            if (auto *l = qobject_cast<QLabel *>(designed)) {
                QCOMPARE(l->text(), caption);
                // Plain text format keeps markup in a caption from being rendered as rich text.
                QCOMPARE(l->textFormat(), Qt::PlainText);
            } else if (auto *p = qobject_cast<TPanel *>(designed)) {
                QCOMPARE(p->caption(), caption);
            } else if (auto *b = qobject_cast<QPushButton *>(designed)) {
                QCOMPARE(b->text(), caption);
            }
        }
        if (!hint.isNull())
            QCOMPARE(designed->toolTip(), hint);
        // The live label must also stay plain text, whatever the window has written into it since.
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->textFormat(), Qt::PlainText);
        // Compared on the live widget, after the first tick has shown or hidden it.
        QCOMPARE(w->isVisible(), visible);
    }

    // Checks the fixed narrow frame: its size limits, the status bar's font and height, the main
    // timer, and the program file dialogs that are made on demand.
    void windowProperties()
    {
        QCOMPARE(front->windowTitle(), QStringLiteral("Vexal Controller"));
        QCOMPARE(front->ClientWidth(), 520);
        QCOMPARE(front->ClientHeight(), 792);
        QCOMPARE(front->maximumWidth(), 520);
        QCOMPARE(front->minimumWidth(), 520);
        // minimumHeight covers the whole frame, so the frame's extra height (height minus client
        // height) is taken off before comparing with the client minimum of 238.
        QCOMPARE(front->minimumHeight() - (front->height() - front->ClientHeight()), 238);
        QCOMPARE(front->form().frontstb->height(), 23);
        // The status bar's label uses a fixed-pitch font.
        QVERIFY(front->form().frontstb->label()->font().fixedPitch());
        QCOMPARE(front->form().frontstb->label()->textFormat(), Qt::PlainText);
        QCOMPARE(front->form().tabInfo->minimumHeight(), 60);
        QVERIFY(!front->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // The main timer ticks every 100 ms.
        QCOMPARE(front->HlavnyCasovac->interval(), 100);
        // The program file dialogs are made when first used, not with the
        // window.
        QVERIFY(front->findChildren<QFileDialog *>().isEmpty());
        // Neither dialog exists yet. The nameFilters calls on the next lines go through operator->
        // and make them, which is why two dialogs are counted right after.
        QVERIFY(!front->SaveDialog1.made() && !front->OpenDialog1.made());
        // "all files" shows every file, names without a dot among them.
        QCOMPARE(front->SaveDialog1->nameFilters(), QStringList({"timing (*.time)", "all files (*)"}));
        QCOMPARE(front->OpenDialog1->nameFilters(), QStringList({"timing (*.time)", "all files (*)"}));
        // Exactly two file dialogs now exist: the ones made by the accesses above.
        QCOMPARE(front->findChildren<QFileDialog *>().size(), 2);
        // The same filters, but one dialog saves and the other opens.
        QCOMPARE(front->SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(front->OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(front->SaveDialog1->objectName(), QStringLiteral("SaveDialog1"));
        // The first showing started the main timer through FE_START_TIMER.
        QVERIFY(Windows->MainShown);
        // QTRY because the timer is started by a front event rather than directly inside show.
        QTRY_VERIFY(front->HlavnyCasovac->isActive());
        // After the first showing the U/I curve page is the current one.
        QCOMPARE(front->form().tabInfo->currentWidget(), front->form().Tabcurve);
    }

    // The page control must hold exactly eight pages, in this order, with these captions; the
    // Program and Digital IO pages start hidden.
    void pages()
    {
        struct Page {
            const char *name, *caption;
            bool visible;
        };
        const Page expected[] = {
            {"tabSequence", "Program", false}, {"Tabcurve", "U/I curv&e", true}, {"Tabmanual", " &Manual ", true},
            {"TabSheet1", "Modu&les", true},   {"tabDIO", "Di&gital IO", false}, {"Tabstatistic", "Statistic", true},
            {"TabMacro", "Macro", true},       {"infisheet", "&Info", true},
        };
        QTabWidget *tabs = front->form().tabInfo;
        // The count is checked first, so the loop below never reads past the table.
        QCOMPARE(tabs->count(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), QString::fromLatin1(expected[i].name));
            QCOMPARE(tabs->tabText(i), QString::fromUtf8(expected[i].caption));
            // isTabVisible reports a tab hidden from the bar while its page stays in the control.
            QCOMPARE(tabs->isTabVisible(i), expected[i].visible);
        }
        // The PSU info label sits on the Info page.
        QCOMPARE(front->form().psuinfost->parentWidget(), front->form().infisheet);
    }

    // One row per menu item or keyboard action. Each row gives the holder's object name, caption,
    // shortcut, check state, and enabled and visible flags.
    void menu_data()
    {
        QTest::addColumn<QString>("menu");   // object name of the menu holding it ("" = top level)
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<int>("check");   // -1 not a check item, 0 unchecked, 1 checked
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        // The defaults describe a plain item: no shortcut, not checkable, enabled and visible. For
        // example, row("settmn", "animateMN", "Slow change V,A,W", "", 0) means a checkable,
        // unchecked, enabled item.
        auto row = [](const char *menu, const char *name, const QString &caption, const char *sc = "", int check = -1,
                      bool enabled = true, bool visible = true) {
            QTest::newRow(name) << QString::fromLatin1(menu) << QString::fromLatin1(name) << caption
                                << QString::fromLatin1(sc) << check << enabled << visible;
        };
        row("filemn", "readtimingmn", "Load program ...");
        row("filemn", "savetimesmn", "Save actual program!");
        row("filemn", "saveasmn", "Save actual program as ...");
        // As the settings' loading leaves them (no settings file: the first
        // of the design steps is the active line).
        row("filemn", "selprgmn", "Program loaded from Program configuration...", "", -1, false);
        row("filemn", "aboutmn", "&About", "F1");
        // The caption is the MakerWebAddress constant itself; urlsGoThroughTheDesktop expects the
        // same string as the URL the item opens.
        row("filemn", "ulvoMN", QString::fromLatin1(MakerWebAddress));
        row("filemn", "exitmn", "E&xit ...");
        row("settmn", "connectmi", "&Connect!");
        row("settmn", "commmn", "Co&mmunication ...");
        row("settmn", "SearchPSuMN", "Search for PSU devices on &Network ...");
        // The main timer's first tick enables it only while automatic
        // measuring is off (on by default).
        row("settmn", "singlemeasuremn", "Perform single measurement!", "", -1, false);
        row("settmn", "animateMN", "Slow change V,A,W", "", 0);
        // Disabled and also hidden.
        row("settmn", "allowinfirewallMN", "Allow in &Firewall ...", "", -1, false, false);
        row("settmn", "opendatadirmn", "Open folder with &data ...");
        row("MenuItem8", "narrowMN", "Narrow Window", "", 1);
        row("MenuItem8", "wideMN", "Wide Window", "", 0);
        row("MenuItem8", "clearstatmn", "Cl&ear Statistic!");
        row("MenuItem8", "ClerGraphMN", "Clear &Graph!");
        row("MenuItem1", "voltcvisMN", "Voltage", "", 1);
        row("MenuItem1", "currcvisMN", "Current", "", 1);
        row("MenuItem1", "powcvisMN", "Power", "", 1);
        row("MenuItem1", "rescvisMN", "Resistance", "", 1);
        row("MenuItem1", "graphtimevisMN", "Whole Graph time", "", 1);
        row("MenuItem8", "staytop_mn", "Window Stay On Top", "", 0);
        row("MenuItem8", "cur_filter_mn", "Filter &Current (A) measurement", "", 0);
        row("MenuItem8", "whahmn", "Show Ah instead of &Wh", "", 0);
        row("MenuItem8", "OnOutpuClearStatMN", "Clear Statistics on Output ON", "", 0);
        row("MenuItem8", "autostop", "Pause Graph on &Low Power", "", 0);
        row("MenuItem8", "fixedscalemn", "Fi&xed Scale on Graph", "", 0);
        row("MenuItem8", "adaptfixmn", "Adaptive Fixed Scale", "", 1);
        row("MenuItem8", "ShortDisplayMN", "Show less digits on displays", "", 1);
        // A doubled ampersand shows as one literal ampersand, not as a mnemonic marker.
        row("MenuItem8", "vatittlemn", "Show Voltage && Current in &Taskbar", "", 0);
        row("contrlm", "statstopmenu", "S&TART");
        row("contrlm", "restartm", "&Restart");
        // Disabled, showing the first line as active.
        row("contrlm", "curveposmn", "Active line: 1", "", -1, false);
        row("contrlm", "setactualmn", "Set current line as actual position in program ");
        // A null caption skips the text check. menuStructure reads this item's text from the item
        // itself.
        row("", "runtimem", QString());   // the time of creation; checked below
        row("", "OutputMN", "&OUTPUT", "Shift+F9");
        row("", "timerinf", "Disconnected");
        // Keyboard actions: on the window, not in a menu.
        row("PsuFrontpF", "nastprud", "nastprud", "Alt+A");
        row("PsuFrontpF", "nastvolt", "nastvolt", "Alt+V");
        row("PsuFrontpF", "nastwatt", "nastwatt", "Alt+W");
        row("PsuFrontpF", "manualmodea", "manualmodea", "Alt+M");
        row("PsuFrontpF", "nastavnegi", "nastavnegi", "Alt+N");
        row("PsuFrontpF", "nastavnegw", "nastavnegw", "Alt+E");
    }

    // Checks that each item sits directly in its holder and carries the expected caption,
    // shortcut, check state and flags.
    void menu()
    {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(int, check);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        // The items as the window keeps them: after the main timer's first
        // tick (it sets the single-measurement item's state).
        QTRY_VERIFY_WITH_TIMEOUT(!Windows->StartPicturePending, 30000);
        QAction *a = action(name);
        QVERIFY2(a, qPrintable(name));
        // An empty name means the menu bar, "PsuFrontpF" means the window itself, and any other
        // name is looked up as a QMenu.
        QWidget *holder = menu.isEmpty()                        ? static_cast<QWidget *>(front->menuBar())
                          : menu == QLatin1String("PsuFrontpF") ? static_cast<QWidget *>(front)
                                                                : front->findChild<QMenu *>(menu);
        QVERIFY(holder);
        // actions() lists only direct members, so an item placed in a submenu fails for its parent
        // menu.
        QVERIFY(holder->actions().contains(a));
        if (!caption.isNull())
            QCOMPARE(a->text(), caption);
        // fromString of an empty string gives an empty sequence, so rows without a shortcut
        // require the item to have none.
        QCOMPARE(a->shortcut(), QKeySequence::fromString(shortcut));
        // A check value of -1 means the item must not be checkable at all.
        QCOMPARE(a->isCheckable(), check >= 0);
        if (check >= 0)
            QCOMPARE(a->isChecked(), check == 1);
        QCOMPARE(a->isEnabled(), enabled);
        QCOMPARE(a->isVisible(), visible);
    }

    // Checks the menu bar's top-level order, the graph elements submenu, the narrow/wide radio
    // group, and that the Control menu is closed while disconnected.
    void menuStructure()
    {
        const QList<QAction *> top = front->menuBar()->actions();
        QStringList titles;
        for (QAction *a : top)
            titles << a->text();
        // The clock item's caption changes while the program runs, so its expected text is read
        // from the item itself.
        QCOMPARE(titles, QStringList({"&File", "&Settings", "Vie&w", "&Control", front->form().runtimem->text(),
                                      "&OUTPUT", "Disconnected"}));
        QCOMPARE(front->form().MenuItem1->title(), QStringLiteral("Visible Graph Elements"));
        QCOMPARE(front->form().MenuItem1->menuAction()->toolTip(), QStringLiteral(" Show or Hide traces on Graph "));
        QVERIFY(!front->windowIcon().isNull());
        // narrowMN and wideMN are one radio group.
        QVERIFY(front->form().narrowMN->actionGroup());
        QCOMPARE(front->form().narrowMN->actionGroup(), front->form().wideMN->actionGroup());
        // Exclusive, so checking one of the two unchecks the other; wideLayout relies on this.
        QVERIFY(front->form().narrowMN->actionGroup()->isExclusive());
        // Control menu: disabled while not connected.
        QVERIFY(!front->form().contrlm->menuAction()->isEnabled());
        // 2 is the disconnected state. ShowConnected and FE_CONNECTED turn it to 1 elsewhere in
        // these tests.
        QCOMPARE(front->ConnectTag(), 2);
    }

    // Until the main timer's first tick the program clock's item shows the
    // time the window was created.
    void runTimeItemAtCreation()
    {
        // create() is repeated by hand so the item can be read between the window's creation and
        // its first showing.
        destroy();
        ResetSharedState();
        Folders.DataDir = dataDir;
        CreateWindows(front, comm, graph);
        // The expected form is hh:mm:ss, a space, then a two-digit day, a word for the month and a
        // four-digit year, joined by dots.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\w+\\.\\d{4}$"))
                    .match(front->form().runtimem->text())
                    .hasMatch());
        // The handle is swapped as create does, so this window's close in destroy unregisters its
        // own handle.
        commOwnHandle = hComm;
        hComm = commSpy.handle();
        front->show();
        QVERIFY(QTest::qWaitForWindowExposed(front));
        // Once the first tick runs, the item shows the elapsed program time, starting at "0s".
        QTRY_COMPARE(front->form().runtimem->text(), QStringLiteral("0s"));
    }

    // ---- Layouts ----------------------------------------------------------
    void narrowLayoutDocksGraphBelowTheDisplays()
    {
        // The graph is a child of the central widget. Worked numbers: top 112 + 95 + 5 = 212,
        // width 520 - 34 = 486, height 424 - 212 - 8 = 204, which leaves 8 pixels above the status
        // row.
        QCOMPARE(graph->parentWidget(), front->form().centralwidget);
        // top = panelp top + panelv height + 5; left = panelp left;
        // width = window width - 2 * panelp left; bottom = runpan top.
        QCOMPARE(graph->geometry(), QRect(17, 112 + 95 + 5, 520 - 34, 424 - (112 + 95 + 5) - 8));
    }

    // Switches to wide and back again, checking the size limits, the page control, the status row
    // and the graph's placement in each layout.
    void wideLayout()
    {
        // Marked as drawn, so the switch shows the graph. With the start picture pending the graph
        // stays hidden, as narrowThresholds' last row shows.
        Windows->StartPicturePending = false;
        front->wideMNClick();
        QCoreApplication::processEvents();
        QVERIFY(Windows->WideLayout);
        QVERIFY(Graph.GraphShown);
        QVERIFY(front->form().wideMN->isChecked());
        QVERIFY(!front->form().narrowMN->isChecked());
        // The fixed 520-pixel width is lifted, and the maximize button returns.
        QCOMPARE(front->maximumWidth(), QWIDGETSIZE_MAX);
        QVERIFY(front->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(front->ClientWidth(), 900);
        QCOMPARE(front->ClientHeight(), 580);
        QCOMPARE(front->form().tabInfo->y(), 248);
        // 580 - 23 - 248 - 8 gives a height of 301.
        QCOMPARE(front->form().tabInfo->height(), 580 - 23 - 248 - 8);
        // Status row: tabInfo top - 40 (client height at least 270).
        QCOMPARE(front->form().outindpan->y(), 208);
        QCOMPARE(front->form().runpan->y(), 208);
        QCOMPARE(front->form().freezel->y(), 208);
        QCOMPARE(front->form().seqstl->y(), 214);
        // Graph right of the pages: top = panelv top, left = 17 + 8 + 504,
        // width = client width - left - 17, bottom = client height - status bar.
        QVERIFY(graph->isVisible());
        // Worked numbers: width 900 - 529 - 17 = 354 and height 580 - 23 - 15 - 8 = 534, so the
        // graph ends 8 pixels above the status bar.
        QCOMPARE(graph->geometry(), QRect(529, 15, 900 - 529 - 17, 580 - 23 - 15 - 8));

        // A low wide window puts the status row above the status bar.
        front->SetClientSize(900, 269);
        QCoreApplication::processEvents();
        QCOMPARE(front->ClientHeight(), 269);
        QCOMPARE(front->form().outindpan->y(), 269 - 23 - 32 - 8);

        // Back to narrow: the wide size is remembered.
        front->SetClientSize(1000, 600);
        QCoreApplication::processEvents();
        front->narrowMNClick();
        QCoreApplication::processEvents();
        QCOMPARE(front->WideWidth, 1000);
        QCOMPARE(front->WideHeight, 600);
        QVERIFY(!Windows->WideLayout);
        QVERIFY(front->form().narrowMN->isChecked());
        QCOMPARE(front->ClientWidth(), 520);
        QCOMPARE(front->ClientHeight(), 792);
        QCOMPARE(front->maximumWidth(), 520);
        QCOMPARE(front->form().tabInfo->y(), 464);
        QCOMPARE(front->form().outindpan->y(), 424);
        // The same docked rectangle as in the 792-high narrow window: 17, 212, 486 by 204.
        QCOMPARE(graph->geometry(), QRect(17, 212, 486, 204));

        // FE_WIDE_LAYOUT switches as the menu does, with the remembered size.
        front->WMFrontEvent(FE_WIDE_LAYOUT, 0);
        QCoreApplication::processEvents();
        QCOMPARE(front->ClientWidth(), 1000);
        QCOMPARE(front->ClientHeight(), 600);
    }

    // Narrow heights around the graph's and the status row's limits. Below 496 the row follows the
    // bottom: 319 gives 319 - 23 - 32 - 8 = 256 and 495 gives 432. From 496 it stays at 424.
    void narrowThresholds_data()
    {
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<bool>("pictureDrawn");
        QTest::addColumn<bool>("graphVisible");
        QTest::addColumn<int>("rowTop");
        QTest::newRow("319 hides the graph") << 319 << true << false << 319 - 23 - 32 - 8;
        QTest::newRow("320 shows it") << 320 << true << true << 320 - 23 - 32 - 8;
        QTest::newRow("495") << 495 << true << true << 495 - 23 - 32 - 8;
        QTest::newRow("496 keeps the row at 424") << 496 << true << true << 424;
        // With the start picture still pending the graph stays hidden even at 700 pixels, and the
        // row keeps 424.
        QTest::newRow("start picture pending") << 700 << false << false << 424;
    }

    void narrowThresholds()
    {
        QFETCH(int, clientHeight);
        QFETCH(bool, pictureDrawn);
        QFETCH(bool, graphVisible);
        QFETCH(int, rowTop);
        // Stopped before anything else, so a tick cannot draw the picture and undo the row's
        // pictureDrawn value.
        front->HlavnyCasovac->stop();   // its first tick would draw the picture
        Windows->StartPicturePending = !pictureDrawn;
        // The graph is hidden first, so its visibility afterwards is decided by the resize alone.
        graph->hide();
        front->SetClientSize(520, clientHeight);
        QCoreApplication::processEvents();
        QCOMPARE(front->ClientHeight(), clientHeight);
        QCOMPARE(graph->isVisible(), graphVisible);
        QCOMPARE(front->form().outindpan->y(), rowTop);
        QCOMPARE(front->form().runpan->y(), rowTop);
        QCOMPARE(front->form().freezel->y(), rowTop);
        QCOMPARE(front->form().seqstl->y(), rowTop + 6);
        // The graph ends above the status row.
        QCOMPARE(graph->geometry().bottom() + 1, front->form().runpan->y() - 8);
    }

    // A resize that changes only the width leaves the status row and the graph's visibility
    // untouched.
    void resizeKeepingTheHeightChangesNothing()
    {
        Windows->StartPicturePending = false;
        front->wideMNClick();
        QCoreApplication::processEvents();
        // A place no layout would choose, so any relayout would show up as a change.
        front->form().outindpan->move(392, 100);   // where a same-height resize must leave it
        graph->hide();
        // Only the width changes; 580 is the height the wide switch set.
        front->SetClientSize(950, 580);
        QCoreApplication::processEvents();
        QCOMPARE(front->form().outindpan->y(), 100);
        QVERIFY(!graph->isVisible());
    }

    // Shrinks the window, then double-clicks an empty spot of the central widget; the client
    // height must return to 792.
    void doubleClickRestoresTheHeight()
    {
        front->SetClientSize(520, 400);
        QCoreApplication::processEvents();
        QTest::mouseDClick(front->form().centralwidget, Qt::LeftButton, {}, QPoint(5, 300));
        QCoreApplication::processEvents();
        // The frame's extra height is added back to 792, since height() measures the whole frame.
        QCOMPARE(front->height(), 792 + (front->height() - front->ClientHeight()));
    }

    // ---- Close path -----------------------------------------------------
    void closeWhileConnected_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("No keeps the window") << QMessageBox::No;
        QTest::newRow("Yes closes") << QMessageBox::Yes;
    }

    // Closing while connected must ask "Do you want to close?" with Yes and No. No keeps the
    // window connected and sends nothing; Yes closes it and sends exactly one CC_DISCONNECT.
    void closeWhileConnected()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        // Sets the connected state (ConnectTag 1) that makes close ask.
        front->ShowConnected();
        BoxAnswer box;
        // Armed before close(), because close() blocks in the box's modal loop until the timer
        // answers it.
        answerNextBox(&box, answer);
        QElapsedTimer t;
        t.start();
        // close() returns false when the window refuses the close event.
        const bool closed = front->close();
        QVERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("Do you want to close?"));
        QCOMPARE(box.title, QStringLiteral("Warning!"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::No) {
            QVERIFY(!closed);
            QVERIFY(front->isVisible());
            QVERIFY(!commSpy.codes().contains(CC_DISCONNECT));
            QCOMPARE(front->ConnectTag(), 1);
        } else {
            QVERIFY(closed);
            QVERIFY(!front->isVisible());
            QCOMPARE(commSpy.codes().count(CC_DISCONNECT), 1);
            // The test requires a confirmed close to take at least 200 ms.
            QVERIFY(t.elapsed() >= 200);
        }
    }

    // A watch timer rejects any box that appears, so the test cannot hang, and records that one
    // was seen.
    void closeWhileNotConnectedAsksNothing()
    {
        bool boxSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxSeen = true;
                b->reject();
            }
        });
        watch.start(5);
        QElapsedTimer t;
        t.start();
        QVERIFY(front->close());
        QVERIFY(!boxSeen);
        // Exactly one code, CC_DISCONNECT, even though the window was never connected.
        QCOMPARE(commSpy.codes(), QList<int>({CC_DISCONNECT}));
        QVERIFY(t.elapsed() >= 200);
        QVERIFY(!front->isVisible());
    }

    // trigger() runs the item at once, so the window is already hidden and the code already sent
    // when it returns.
    void exitItemCloses()
    {
        front->form().exitmn->trigger();
        QVERIFY(!front->isVisible());
        QCOMPARE(commSpy.codes(), QList<int>({CC_DISCONNECT}));
    }

    // ---- Front events ---------------------------------------------------
    // Each event reaches its operation and shows its effect; codes that are
    // not routed change nothing.
    void eventsReachTheirOperations_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("effect");   // what the operation did
        QTest::newRow("FE_CONNECTED") << int(FE_CONNECTED) << "connected";
        QTest::newRow("FE_DISCONNECTED") << int(FE_DISCONNECTED) << "disconnected";
        QTest::newRow("FE_HIDE_DISCOVERY") << int(FE_HIDE_DISCOVERY) << "discovery hidden";
        // No address yet: the connect item opens the discovery window.
        QTest::newRow("FE_TOGGLE_CONNECTION") << int(FE_TOGGLE_CONNECTION) << "discovery shown";
        QTest::newRow("FE_WIDE_LAYOUT") << int(FE_WIDE_LAYOUT) << "wide";
        QTest::newRow("FE_CLEAR_STATISTICS") << int(FE_CLEAR_STATISTICS) << "statistics cleared";
        QTest::newRow("FE_SESSION_READY") << int(FE_SESSION_READY) << "capabilities";
        QTest::newRow("FE_SEQ_STATE") << int(FE_SEQ_STATE) << "sequencer buttons";
        QTest::newRow("FE_SEQ_CATALOG") << int(FE_SEQ_CATALOG) << "catalogue";
        QTest::newRow("FE_WEB_STATUS") << int(FE_WEB_STATUS) << "web status";
        QTest::newRow("FE_DISCOVERY_SEARCH") << int(FE_DISCOVERY_SEARCH) << "discovery searching";
        QTest::newRow("FE_OPEN_DISCOVERY") << int(FE_OPEN_DISCOVERY) << "discovery shown";
        QTest::newRow("FE_MACRO_REPLY") << int(FE_MACRO_REPLY) << "macro reply";
        QTest::newRow("FE_MACRO_DONE") << int(FE_MACRO_DONE) << "macro done";
        QTest::newRow("FE_SHOW_ABOUT") << int(FE_SHOW_ABOUT) << "about";
        // Codes outside the routed set; each gets its own row name built from the number.
        for (int code : {-1, 3, 1026, 99999})
            QTest::newRow(qPrintable(QStringLiteral("not routed %1").arg(code))) << code << "";
    }

    // Seeds every value an event might show, sends the event directly, then checks the one effect
    // its row names.
    void eventsReachTheirOperations()
    {
        QFETCH(int, code);
        QFETCH(QString, effect);
        // Gives FE_WEB_STATUS a known text to copy into psuwebinfl.
        Web.WebStatusText = QStringLiteral("Temp 31 C");
        // Cleared, so the disconnect row's status text must come from the event itself.
        front->SetStatusText(QString());
        // The hide and search events act on an open discovery window, so one is opened first.
        if (effect == QLatin1String("discovery hidden") || effect == QLatin1String("discovery searching"))
            front->Discovery->OpenDiscoveryWindow();
        // Written under the session lock. The catalogue's two lines give the two entries the
        // catalogue row expects, with Discharge selected.
        WithSessionLock([&](SessionGuardedRecord &locked) {
            locked.SeqCatalog = QStringLiteral("Charge\nDischarge\n");
            locked.SeqName = QStringLiteral("Discharge");
            locked.MacroReply = QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201");
        });
        // Seeded, so the macro-done event's appended "\nDone." can be compared in full.
        front->form().MacroMe->setPlainText(QStringLiteral("Running Macro Beep"));
        // Moved to a 1-by-1 spot, so any placement done by FE_SEQ_STATE shows as a change.
        front->form().seqbpan->setGeometry(0, 0, 1, 1);
        BoxAnswer about;
        if (effect == QLatin1String("about"))
            answerNextBox(&about, QMessageBox::Ok);
        // Sent directly, so the effect is in place as soon as the call returns, except for what it
        // posts.
        front->WMFrontEvent(code, 0);
        // The search's timer has not ticked yet (no event ran): the window
        // goes before any socket is opened.
        const bool discoveryShown = DiscoveryF && DiscoveryF->isVisible();
        const bool discoverySearching = DiscoveryF && DiscoveryF->Searching();
        // Removed before the checks, so no row leaves a discovery window for the next one.
        delete DiscoveryF;
        if (effect == QLatin1String("connected"))
            QCOMPARE(front->ConnectTag(), 1);
        else if (effect == QLatin1String("disconnected"))
            QCOMPARE(front->StatusText(),
                     QStringLiteral(" Writing data to measurement file -4"));   // nothing was stored
        else if (effect == QLatin1String("wide"))
            QVERIFY(Windows->WideLayout && front->form().wideMN->isChecked());
        else if (effect == QLatin1String("statistics cleared"))
            QCOMPARE(commSpy.codes(), QList<int>({CC_RESET_ENERGY}));
        else if (effect == QLatin1String("capabilities"))
            QCOMPARE(front->form().psuwebinfl->text(), QStringLiteral("Waiting for data..."));
        else if (effect == QLatin1String("web status"))
            QCOMPARE(front->form().psuwebinfl->text(), Web.WebStatusText);
        else if (effect == QLatin1String("discovery shown"))
            QVERIFY(discoveryShown && !discoverySearching);
        else if (effect == QLatin1String("discovery hidden"))
            QVERIFY(!discoveryShown && !discoverySearching);
        else if (effect == QLatin1String("discovery searching"))
            QVERIFY(discoveryShown && discoverySearching);
        else if (effect == QLatin1String("sequencer buttons"))   // state unknown: the frame hides behind Stop
            QCOMPARE(front->form().seqbpan->geometry(),
                     QRect(front->form().seqstopb->x() + 2, front->form().seqrunb->y() + 2, 4, 4));
        else if (effect == QLatin1String("catalogue"))
            QVERIFY(front->form().SeqCB->count() == 2
                    && front->form().SeqCB->currentText() == QLatin1String("Discharge"));
        else if (effect == QLatin1String("macro reply"))
            QCOMPARE(front->form().MacroMe->toPlainText(), QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201"));
        else if (effect == QLatin1String("macro done"))
            QCOMPARE(front->form().MacroMe->toPlainText(), QStringLiteral("Running Macro Beep\nDone."));
        else if (effect == QLatin1String("about"))
            QVERIFY(about.seen
                    && about.text.startsWith(QStringLiteral("Ulvo Vexaline power supply controller\n\nVersion:\n")));
        else
            QCOMPARE(front->ConnectTag(), 2);
    }

    // postFront queues the event, so QTRY waits for it. WMFrontEvent runs the handler at once, so
    // plain QCOMPAREs follow it.
    void connectionEvents()
    {
        Router::postFront(FE_CONNECTED, 2);
        QTRY_COMPARE(front->ConnectTag(), 1);
        QCOMPARE(front->form().connectmi->text(), QStringLiteral("&Disconnect!"));
        QVERIFY(front->form().contrlm->menuAction()->isEnabled());
        QCOMPARE(front->form().timerinf->text(), QStringLiteral("Connected"));
        // A parameter of 1 shows "TCP Error" and 0 returns to "Connected", with the connection
        // state unchanged.
        front->WMFrontEvent(FE_RECV_TIMEOUT, 1);
        QCOMPARE(front->form().timerinf->text(), QStringLiteral("TCP Error"));
        front->WMFrontEvent(FE_RECV_TIMEOUT, 0);
        QCOMPARE(front->form().timerinf->text(), QStringLiteral("Connected"));
        // Shown first, so the test can see the disconnect hide them again.
        front->form().colorpan_top->show();
        front->form().colorpan_bottom->show();
        Router::postFront(FE_DISCONNECTED, 2);
        QTRY_COMPARE(front->ConnectTag(), 2);
        QCOMPARE(front->form().connectmi->text(), QStringLiteral("&Connect!"));
        QVERIFY(!front->form().contrlm->menuAction()->isEnabled());
        QCOMPARE(front->form().timerinf->text(), QStringLiteral("Not Connected"));
        // No sample was stored, so no file was written: the status bar shows
        // the refusal's code.
        QCOMPARE(front->StatusText(), QStringLiteral(" Writing data to measurement file -4"));
        QVERIFY(!front->form().colorpan_top->isVisible());
        QVERIFY(!front->form().colorpan_bottom->isVisible());
    }

    // Expected codes per state: while disconnected, CC_CONNECT then CC_DETAIL_LOG_OFF; while
    // connected, CC_DISCONNECT alone.
    void connectItem_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("not connected") << 2 << QList<int>({CC_CONNECT, CC_DETAIL_LOG_OFF});
        QTest::newRow("connected") << 1 << QList<int>({CC_DISCONNECT});
    }

    void connectItem()
    {
        QFETCH(int, tag);
        QFETCH(QList<int>, codes);
        // With a host address set, the item connects instead of opening discovery as in the next
        // test.
        comm->ui->hoste->setText(QStringLiteral("127.0.0.1"));
        if (tag == 1)
            front->ShowConnected();
        front->form().connectmi->trigger();
        // Compared right after trigger() returns; the codes are sent synchronously.
        QCOMPARE(commSpy.codes(), codes);   // sent: there when the click returns
        // The captions wait for the window's report.
        QCOMPARE(front->ConnectTag(), tag);
        // FE_DECIMAL_SEPARATOR was posted.
        QTRY_VERIFY(front->StatusText().startsWith(QStringLiteral(" DecimalSeparator updated on ")));
        // FE_TOGGLE_CONNECTION does the same.
        commSpy.clear();
        // The connection state is unchanged because no report has come, so the event sends the
        // same codes as the click.
        front->WMFrontEvent(FE_TOGGLE_CONNECTION, 0);
        QCOMPARE(commSpy.codes(), codes);
    }

    // With no host address, clicking the connect item sends nothing to the communication window.
    // Only the clicks' posts to the front window appear, and hMain is redirected to a local spy to
    // catch them.
    void connectItemWithoutAddressSearches()
    {
        comm->ui->hoste->clear();
        MessageRecorder frontSpy;
        const Handle real = hMain;
        // The real front handle is kept and restored afterwards, so later tests reach the window
        // again.
        hMain = Router::registerReceiver(&frontSpy);
        Settings.SearchOnShow = false;
        front->connectmiClick();
        Settings.SearchOnShow = true;
        front->connectmiClick();
        Settings.SearchOnShow = false;
        // Still empty right after both clicks: the posts are queued and only delivered in
        // processFor.
        QCOMPARE(frontSpy.codes(), QList<int>());
        processFor(20);
        // Unregistered before hMain is restored, while the spy is still alive.
        Router::unregisterReceiver(hMain);
        hMain = real;
        // One FE_DISCOVERY_SEARCH appears among two FE_DECIMAL_SEPARATOR posts, one per click.
        QCOMPARE(frontSpy.codes(), QList<int>({FE_DECIMAL_SEPARATOR, FE_DISCOVERY_SEARCH, FE_DECIMAL_SEPARATOR}));
        QVERIFY(commSpy.codes().isEmpty());
    }

    // Two countdown events with start values, and the communication code each must send at the
    // end.
    void countdowns_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("commCode");
        QTest::newRow("FE_NEG_COUNTDOWN 5") << int(FE_NEG_COUNTDOWN) << 5 << int(CC_SEND_NEG_SETPOINTS);
        QTest::newRow("FE_NEG_COUNTDOWN 0") << int(FE_NEG_COUNTDOWN) << 0 << int(CC_SEND_NEG_SETPOINTS);
        QTest::newRow("FE_MEASURE_AFTER_OUTPUT 1") << int(FE_MEASURE_AFTER_OUTPUT) << 1 << int(CC_MEASURE);
        QTest::newRow("FE_MEASURE_AFTER_OUTPUT 10") << int(FE_MEASURE_AFTER_OUTPUT) << 10 << int(CC_MEASURE);
    }

    // Each handling re-posts the same event with a new parameter until the count is over. The loop
    // hands every re-post back to the window by hand and counts the handlings.
    void countdowns()
    {
        QFETCH(int, code);
        QFETCH(int, start);
        QFETCH(int, commCode);
        // Count the handlings by catching the re-posts.
        MessageRecorder frontSpy;
        const Handle real = hMain;
        hMain = Router::registerReceiver(&frontSpy);
        int handled = 0;
        // qintptr, so it can take a parameter read back from the spy.
        qintptr l = start;
        for (;;) {
            front->WMFrontEvent(code, l);
            ++handled;
            // Gives the window's re-post time to reach the spy.
            processFor(5);
            if (frontSpy.codes().isEmpty())
                break;
            QCOMPARE(frontSpy.codes().constLast(), code);
            // The parameter for the next round is the one the window posted, not one computed
            // here.
            l = frontSpy.params().constLast();
            frontSpy.clear();
            // A bound of 50 stops a countdown that never ends from hanging the test.
            QVERIFY(handled < 50);
        }
        Router::unregisterReceiver(hMain);
        hMain = real;
        // For example, start 5 takes six handlings and start 0 takes one; the last re-posts
        // nothing.
        QCOMPARE(handled, start + 1);
        // QTRY, because the final code may be sent through a queued event.
        QTRY_COMPARE(commSpy.codes(), QList<int>({commCode}));
    }

    // Takes the notice label through pause, checking, OK and limit, then lets the label chain hide
    // it.
    void outputCheckNotices()
    {
        front->WMFrontEvent(FE_GRAPH_PAUSED, 0);
        QVERIFY(front->form().freezel->isVisible());
        QCOMPARE(front->form().freezel->text(), QStringLiteral("Graph Paused!"));
        front->WMFrontEvent(FE_OUTPUT_CHECKING, 0);
        QCOMPARE(front->form().freezel->text(), QStringLiteral("Checking Output..."));
        // Orange for checking, green for OK, and red for the limit.
        QCOMPARE(front->form().freezel->palette().color(QPalette::WindowText), QColor(0xFF, 0x80, 0x00));
        front->WMFrontEvent(FE_OUTPUT_OK, 0);
        QCOMPARE(front->form().freezel->text(), QStringLiteral("Output OK"));
        QCOMPARE(front->form().freezel->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x00));
        // Output OK also acknowledges to the communication window, possibly through a queued step,
        // hence QTRY.
        QTRY_COMPARE(commSpy.codes(), QList<int>({CC_OUTPUT_OK_ACK}));
        // Set first, so the check that FE_OUTPUT_LIMIT clears it means something.
        Wanted.ProgramRunning = true;
        front->WMFrontEvent(FE_OUTPUT_LIMIT, 0);
        QCOMPARE(front->form().freezel->text(), QStringLiteral("Output LIMIT!"));
        QCOMPARE(front->form().freezel->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
        QVERIFY(!Wanted.ProgramRunning);
        // The chain 129 .. 125 hides the notice after five steps of 70 ms.
        QElapsedTimer t;
        t.start();
        Router::postFront(FE_LABEL_CHAIN_LAST);
        QTRY_VERIFY(!front->form().freezel->isVisible());
        // Five steps of 70 ms make at least 350 ms before the label hides.
        QVERIFY(t.elapsed() >= 5 * 70);
        // Hiding it again changes nothing.
        front->WMFrontEvent(FE_FREEZE_LABEL_OFF, 0);
        QVERIFY(!front->form().freezel->isVisible());
    }

    // Simple events that copy a parameter or shared value into place, show the graph, step the bar
    // colour, and reset the decimal separator.
    void simpleEvents()
    {
        // The parameter, -222 here, is stored as the device error, and 0 clears it.
        front->WMFrontEvent(FE_DEVICE_ERROR, -222);
        QCOMPARE(Unit.DeviceError.load(), -222);
        front->WMFrontEvent(FE_DEVICE_ERROR, 0);
        QCOMPARE(Unit.DeviceError.load(), 0);
        front->WMFrontEvent(FE_SEQ_STEP, 7);
        QCOMPARE(Unit.DeviceSeqStep.load(), 7);
        // Markup on purpose: the status bar shows it after a leading space as literal text, since
        // its label stays plain text.
        Graph.CursorText = QStringLiteral("<b>12.00 V</b>");
        front->WMFrontEvent(FE_CURSOR_TEXT, 0);
        QCOMPARE(front->StatusText(), QStringLiteral(" <b>12.00 V</b>"));
        QCOMPARE(front->form().frontstb->label()->textFormat(), Qt::PlainText);
        // Hidden in both ways first, so FE_SHOW_GRAPH has to restore both.
        Graph.GraphShown = false;
        graph->hide();
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        QVERIFY(graph->isVisible());
        QVERIFY(Graph.GraphShown);
        // The hidden test button steps the serial number's colour.
        Unit.SerialNo = 4;
        front->form().Button1->click();
        QCOMPARE(Unit.SerialNo.load(), 5);
        // The bar colour is the one ColorBySerial gives for the new serial number, 5.
        QCOMPARE(Colours.BarColour.load(), ColorBySerial(5));
        front->WMFrontEvent(FE_DECIMAL_SEPARATOR, 0);
        QVERIFY(QRegularExpression(QStringLiteral("^ DecimalSeparator updated on \\d\\d:\\d\\d:\\d\\d$"))
                    .match(front->StatusText())
                    .hasMatch());
        // After the event the default locale's decimal point is ".".
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    }

    // FE_SESSION_ENDED restores the start captions of both windows. With "-t Bench" the option's
    // text follows a dash in each caption; without it, the plain captions come back.
    void sessionEndedRestoresTheStartCaptions()
    {
        // Start captions with a title option.
        destroy();
        // The command line is set between destroy and create, so the new windows start with it.
        SetProgramCommandLine({QStringLiteral("-t"), QStringLiteral("Bench")});
        create();
        QCOMPARE(front->windowTitle(), QStringLiteral("Vexal Controller - Bench"));
        QCOMPARE(Windows->WindowTitle, QStringLiteral("Vexal Controller - Bench"));
        // Captions changed as a session might change them, so restoring them is visible.
        front->setWindowTitle(QStringLiteral("PUD text of the unit"));
        comm->setWindowTitle(QStringLiteral("Communication: PUD text of the unit"));
        front->WMFrontEvent(FE_SESSION_ENDED, 0);
        QCOMPARE(front->windowTitle(), QStringLiteral("Vexal Controller - Bench"));
        QCOMPARE(comm->windowTitle(), QStringLiteral("PSU Communication - Bench"));
        // Cleared before creating again, so the second window and later tests start without the
        // title option.
        SetProgramCommandLine({});
        create();
        front->setWindowTitle(QStringLiteral("x"));
        front->WMFrontEvent(FE_SESSION_ENDED, 0);
        QCOMPARE(front->windowTitle(), QStringLiteral("Vexal Controller"));
        QCOMPARE(comm->windowTitle(), QStringLiteral("PSU Communication"));
    }

    // A peak of 5 W still pauses the graph and 5.01 W does not. With pausing off it always redraws
    // once.
    void graphSample_data()
    {
        QTest::addColumn<bool>("autostop");
        QTest::addColumn<double>("peak");
        QTest::addColumn<int>("redraws");
        QTest::newRow("no pause") << false << 0.0 << 1;
        QTest::newRow("pause, 5 W") << true << 5.0 << 0;
        QTest::newRow("pause, 5.01 W") << true << 5.01 << 1;
    }

    void graphSample()
    {
        // The docked graph draws a picture for the new point unless it
        // pauses on low power.
        QFETCH(bool, autostop);
        QFETCH(double, peak);
        QFETCH(int, redraws);
        // The graph must be shown, since only a visible graph draws.
        front->WMFrontEvent(FE_SHOW_GRAPH, 0);
        QVERIFY(graph->isVisible());
        front->form().autostop->setChecked(autostop);
        Published.PeakPow = peak;
        // The picture count is taken before the event, so only this event's drawings are counted.
        const qint64 before = graph->view()->picturesDrawn();
        front->WMFrontEvent(FE_GRAPH_SAMPLE, 0);
        QCOMPARE(graph->view()->picturesDrawn() - before, qint64(redraws));
    }

    // PeerLeft keeps the larger of its old value and the reported one: 0 and 20 give 20, 100 and
    // 20 keep 100. The far-right row keeps 100000 while the window itself stays on the screen.
    void peerPosition_data()
    {
        QTest::addColumn<int>("peerLeftBefore");
        QTest::addColumn<int>("reported");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("peerLeftAfter");
        QTest::newRow("larger left edge") << 0 << 20 << false << 20;
        QTest::newRow("smaller keeps PeerLeft, still moves") << 100 << 20 << false << 100;
        QTest::newRow("fixed position: no move") << 0 << 20 << true << 20;
        QTest::newRow("far right: kept on the screen") << 0 << 100000 << false << 100000;
    }

    // Starts from a known place, sends the reported left edge, then checks PeerLeft and where the
    // window went.
    void peerPosition()
    {
        QFETCH(int, peerLeftBefore);
        QFETCH(int, reported);
        QFETCH(bool, fixed);
        QFETCH(int, peerLeftAfter);
        Windows->PeerLeft = peerLeftBefore;
        Windows->PositionFixed = fixed;
        // A known starting place, so the fixed row can check that nothing moved.
        front->move(300, 200);
        QCoreApplication::processEvents();
        const QPoint before = front->pos();
        front->WMFrontEvent(FE_PEER_POSITION, reported);
        QCoreApplication::processEvents();
        QCOMPARE(Windows->PeerLeft, peerLeftAfter);
        if (fixed) {
            QCOMPARE(front->pos(), before);
        } else {
            const QRect area = front->screen()->availableGeometry();
            // The window wants to sit 30 pixels plus its own width right of PeerLeft, but its
            // frame may not pass the available area's right edge. On the 1600-wide screen that
            // edge is 1600 minus the frame width.
            const int wanted = peerLeftAfter + 30 + front->width();
            const int maxLeft = area.right() + 1 - front->frameGeometry().width();
            QCOMPARE(front->x(), qMin(wanted, maxLeft));
            QVERIFY(area.intersects(front->frameGeometry()));
        }
        // Cleared again, so later cases start from a movable window.
        Windows->PositionFixed = false;
    }

    // Codes just outside and far from the routed ones, including negatives and 8191 and 8193 on
    // either side of 8192.
    void unknownCodesDoNothing_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {-1, -129, 3, 5, 42, 130, 1025, 1026, 4097, 8191, 8193, 70000})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }

    // An unrouted code must leave everything as it was: no posts, no codes sent, and the same
    // status, title, place, size and state.
    void unknownCodesDoNothing()
    {
        QFETCH(int, code);
        MessageRecorder frontSpy;
        const Handle real = hMain;
        hMain = Router::registerReceiver(&frontSpy);
        front->SetStatusText(QStringLiteral("unchanged"));
        const QString title = front->windowTitle();
        const QPoint pos = front->pos();
        const QSize size = front->size();
        // The parameter 5 gives the handler a non-zero value to misuse if it routed the code.
        front->WMFrontEvent(code, 5);
        // Gives any queued reaction time to reach the spies before they are read.
        processFor(10);
        Router::unregisterReceiver(hMain);
        hMain = real;
        QVERIFY(frontSpy.codes().isEmpty());
        QVERIFY(commSpy.codes().isEmpty());
        QCOMPARE(front->StatusText(), QStringLiteral("unchanged"));
        QCOMPARE(front->windowTitle(), title);
        QCOMPARE(front->pos(), pos);
        QCOMPARE(front->size(), size);
        QCOMPARE(front->ConnectTag(), 2);
        QVERIFY(!front->form().freezel->isVisible());
    }

    // ---- Menu items of the frame ----------------------------------------
    void urlsGoThroughTheDesktop()
    {
        // The file and https handlers catch both items' URLs, so nothing opens a real folder or
        // browser.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        front->form().opendatadirmn->trigger();
        // Checked after the first item, so a missing folder URL is not hidden by the second one.
        QCOMPARE(catcher.urls.size(), 1);
        front->form().ulvoMN->trigger();
        // Both handlers are removed before the final compare, because a failing QCOMPARE returns
        // and would leave them set for later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls,
                 QList<QUrl>({QUrl::fromLocalFile(Folders.DataDir), QUrl(QString::fromLatin1(MakerWebAddress))}));
    }

    // A set of small items: the fast-mode toggle, stay on top, the taskbar title, the macro page's
    // hint, and the communication window.
    void smallMenuItems()
    {
        front->form().timerinf->trigger();
        // The connection item sends CC_FAST_MODE_TOGGLE, possibly through a queued step, hence
        // QTRY.
        QTRY_COMPARE(commSpy.codes(), QList<int>({CC_FAST_MODE_TOGGLE}));

        // A page other than the first is selected, since changing window flags hides the window
        // and it must be shown again.
        front->form().tabInfo->setCurrentWidget(front->form().Tabstatistic);
        front->form().staytop_mn->trigger();
        QVERIFY(front->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Shown again, but not a new first showing: the page stays.
        QCOMPARE(front->form().tabInfo->currentWidget(), front->form().Tabstatistic);
        QVERIFY(front->isVisible());
        front->form().staytop_mn->trigger();
        QVERIFY(!front->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        Windows->TitleText = QStringLiteral("Bench");
        Windows->ApplicationTitle = QStringLiteral("12.00V 1.000A");
        // When checked, the title keeps the measured values already in ApplicationTitle.
        front->form().vatittlemn->trigger();
        QVERIFY(front->form().vatittlemn->isChecked());
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("12.00V 1.000A"));
        front->form().vatittlemn->trigger();
        QVERIFY(!front->form().vatittlemn->isChecked());
        // Unchecked with a title text set, the taskbar title becomes "Vexal - " followed by that
        // text.
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Vexal - Bench"));
        Windows->TitleText.clear();
        // Triggered twice, so the item ends unchecked with no title text, giving the program's
        // full name.
        front->form().vatittlemn->trigger();
        front->form().vatittlemn->trigger();
        QCOMPARE(Windows->ApplicationTitle, QStringLiteral("Ulvo Vexaline power supply controller"));

        front->form().tabInfo->setCurrentWidget(front->form().TabMacro);
        // Selecting the Macro page writes its hint into the status bar.
        QCOMPARE(front->StatusText(), QStringLiteral("For Macro editing, look into configuration file please..."));

        front->form().commmn->trigger();
        QVERIFY(comm->isVisible());
        // Hidden again, so later tests start without the communication window.
        comm->hide();
    }

    // The hints of the output, slow-change and single-measurement items, and
    // the menus show them.
    void menuHints()
    {
        QCOMPARE(front->form().OutputMN->toolTip(), QStringLiteral(" turn Output On / Off "));
        QCOMPARE(front->form().animateMN->toolTip(),
                 QStringLiteral(" When checked, Voltage, Current and Power is changed slowly (5 seconds) "));
        QCOMPARE(front->form().singlemeasuremn->toolTip(),
                 QStringLiteral(" Measure single time when automatic measurement is OFF "));
        for (QMenu *m : front->menuBar()->findChildren<QMenu *>())
            QVERIFY2(m->toolTipsVisible(), qPrintable(m->objectName()));
        // The output item's hint shows over the menu bar.
        QMenuBar *bar = front->menuBar();
        const QPoint at = bar->actionGeometry(front->form().OutputMN).center();
        // The help event goes synchronously to the bar at the item's centre, with the matching
        // global position.
        QHelpEvent e(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &e);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral(" turn Output On / Off "));
        // Hidden, so a later test does not start with a visible tooltip.
        QToolTip::hideText();
    }

    // The output item shows its caption beside its picture in each state,
    // and the narrow window's bar holds every item.
    void outputItemShowsItsCaption()
    {
        QMenuBar *bar = front->menuBar();
        QAction *item = front->form().OutputMN;
        // Seeds the session values under the lock, then lets FE_POLL_DONE turn them into the
        // item's caption.
        auto show = [&](int regA) {
            WithSessionLock([&](SessionGuardedRecord &locked) {
                locked.SessionValues.MeasVolt = 1;
                locked.SessionValues.MeasAmp = 0;
                locked.SessionValues.StatRegA = regA;
            });
            front->WMFrontEvent(FE_POLL_DONE, 0);
            QCoreApplication::processEvents();
        };
        // -1 means no poll has been shown yet and the caption is "OUTPUT"; any non-zero StatRegA
        // gives "OUTPUT !", and 0 gives "output".
        for (int regA : {-1, 0x2000, 0}) {
            if (regA >= 0)
                show(regA);
            const QString caption = regA < 0 ? QStringLiteral("OUTPUT")
                                    : regA   ? QStringLiteral("OUTPUT !")
                                             : QStringLiteral("output");
            // The leading ampersand makes O the item's mnemonic.
            QCOMPARE(item->text(), QLatin1Char('&') + caption);
            QVERIFY(!item->icon().isNull());
            const int textWidth = bar->fontMetrics().horizontalAdvance(caption);
            // The item is more than 16 pixels wider than its caption, leaving room for the picture
            // beside the text.
            QVERIFY2(bar->actionGeometry(item).width() > 16 + textWidth, qPrintable(caption));
            // The bar's preferred width fits its actual width, and every item lies inside the bar.
            QVERIFY2(bar->sizeHint().width() <= bar->width(), qPrintable(caption));
            for (QAction *a : bar->actions())
                QVERIFY2(bar->rect().contains(bar->actionGeometry(a)), qPrintable(a->text()));
        }
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Shift+F9")));
    }

    // Alt keys for the six keyboard actions. Three rows also clash with a menu's or a page's
    // mnemonic.
    void keyboardActionsWinOverMnemonics_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+A") << "nastprud" << int(Qt::Key_A);
        QTest::newRow("Alt+V") << "nastvolt" << int(Qt::Key_V);
        QTest::newRow("Alt+W, View menu's mnemonic") << "nastwatt" << int(Qt::Key_W);
        QTest::newRow("Alt+M, Manual page's mnemonic") << "manualmodea" << int(Qt::Key_M);
        QTest::newRow("Alt+N") << "nastavnegi" << int(Qt::Key_N);
        QTest::newRow("Alt+E, curve page's mnemonic") << "nastavnegw" << int(Qt::Key_E);
    }

    // Alt plus the key, sent to the focused page control, must fire exactly one keyboard action
    // and open no menu.
    void keyboardActionsWinOverMnemonics()
    {
        QFETCH(QString, action);
        QFETCH(int, key);
        // The window must be active and the page control focused for the shortcut and mnemonic to
        // compete as they would in use.
        front->activateWindow();
        QApplication::setActiveWindow(front);
        front->form().tabInfo->setFocus();
        QStringList fired;
        for (QAction *a : {front->form().nastprud, front->form().nastvolt, front->form().nastwatt,
                           front->form().manualmodea, front->form().nastavnegi, front->form().nastavnegw})
            connect(a, &QAction::triggered, this, [&fired, a] { fired << a->objectName(); });
        QTest::keyClick(front->form().tabInfo, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(fired, QStringList({action}));
        QVERIFY(!QApplication::activePopupWidget());   // no menu opened
        // The lambdas capture the local list by reference, so they are disconnected before it goes
        // out of scope; later triggers would otherwise write to a dead list.
        for (QAction *a : front->findChildren<QAction *>())
            disconnect(a, &QAction::triggered, this, nullptr);
    }

    // Session.ShiftHeld follows the Shift key alone. It turns on at Shift's press, stays on
    // through other keys, and turns off at Shift's release, even with the events sent straight to
    // the focused page control.
    void shiftIsTrackedBeforeTheFocusedControl()
    {
        Session.ShiftHeld = false;
        front->activateWindow();
        QWidget *target = front->form().tabInfo;
        auto key = [target](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
            QKeyEvent e(type, k, mods);
            QApplication::sendEvent(target, &e);
        };
        key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(Session.ShiftHeld);
        key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
        QVERIFY(Session.ShiftHeld);
        key(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
        QVERIFY(Session.ShiftHeld);
        // A Shift release carries no modifier any more.
        key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QVERIFY(!Session.ShiftHeld);
    }
};

// The window is 792 pixels high: the offscreen screen must be larger than
// its default 800 x 600, or the first showing fits the window to the screen.
int main(int argc, char **argv)
{
    // The offscreen platform reads its screen layout from this JSON file.
    const QString config = QDir::tempPath() + QStringLiteral("/vardix-frontshell-screen.json");
    QFile f(config);
    // A non-zero exit if the file cannot be written, before any test runs.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // 1600 by 1000 leaves room for the 792-high client area plus the frame.
    f.write(R"({"screens": [{"name": "OffscreenScreen", "x": 0, "y": 0, "width": 1600, "height": 1000,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    // Set before QApplication is built, because the platform plugin is chosen when QApplication
    // starts.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestFrontWindow test;
    // qExec runs every private slot as a test and returns the number of failures.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_front_window.moc"
