// The widget behaviours the handlers rely on.
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <stdexcept>

// Checks how the Toolkit binders and widgets behave: which changes run a handler, how values are
// clamped and how errors and text are shown.
class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    // Both rows are QAbstractButton subclasses, so one test body covers a check box and a
    // checkable push button.
    void checkStateFromCodeRunsTheClickHandler_data()
    {
        QTest::addColumn<bool>("toggleButton");
        QTest::newRow("check box") << false;
        QTest::newRow("toggle button") << true;
    }

    void checkStateFromCodeRunsTheClickHandler()
    {
        QFETCH(bool, toggleButton);
        QWidget parent;
        QAbstractButton *b = nullptr;
        if (toggleButton) {
            auto *p = new QPushButton(QStringLiteral("OUTPUT"), &parent);
            p->setCheckable(true);
            b = p;
        } else {
            b = new QCheckBox(QStringLiteral("box"), &parent);
        }
        // The button gets a fixed geometry so that the later click at (10, 12) lands inside it.
        b->setGeometry(0, 0, 80, 24);
        parent.show();
        QList<bool> runs;
        // The handler records the checked state it sees each time it runs, which checks both how
        // many runs there were and what order they came in.
        Toolkit::bindCheckClick(b, [&] { runs << b->isChecked(); });

        Toolkit::SetChecked(b, true);
        QCOMPARE(runs, QList<bool>({true}));
        // The handler follows changes in the checked state, not clicks. A repeated SetChecked
        // leaves runs unchanged, while the plain setChecked(false) adds false.
        Toolkit::SetChecked(b, true);   // no change: nothing runs
        QCOMPARE(runs, QList<bool>({true}));
        b->setChecked(false);   // the plain setter too
        QCOMPARE(runs, QList<bool>({true, false}));
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 12));   // a user's click
        QCOMPARE(runs, QList<bool>({true, false, true}));
    }

    void checkGroupItemsFromCodeDoNotRunItemClick()
    {
        TCheckGroup group;
        group.setItems({QStringLiteral("1A"), QStringLiteral("1B"), QStringLiteral("1C"), QStringLiteral("1D")});
        group.setColumns(2);
        group.resize(200, 100);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QCOMPARE(group.count(), 4);
        QCOMPARE(group.item(2)->text(), QStringLiteral("1C"));
        QList<QPair<int, bool>> clicks;
        // The item handler receives the item's index. Each run records that index together with
        // the item's state at that moment.
        Toolkit::bindItemClick(&group, [&](int i) { clicks << qMakePair(i, group.checked(i)); });

        group.setChecked(1, true);
        group.setChecked(3, true);
        group.setChecked(3, false);
        QVERIFY(group.checked(1));
        QVERIFY(!group.checked(3));
        // Unlike bindCheckClick above, item states changed from code never run the item handler,
        // not even 3 going on and then off.
        QVERIFY(clicks.isEmpty());

        QCheckBox *c = group.item(2);
        // The click lands near the left edge at half the item's height. It turns item 2 on, giving
        // exactly one record: {2, true}.
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
        QCOMPARE(clicks, (QList<QPair<int, bool>>{{2, true}}));

        // Items keep their states when the columns change.
        group.setColumns(1);
        // Item 1 was set from code and item 2 by the click, and both survive the change to one
        // column.
        QVERIFY(group.checked(1));
        QVERIFY(group.checked(2));
        group.setItemEnabled(0, false);
        QVERIFY(!group.itemEnabled(0));
        // Indexes out of range read as unchecked. Setting one, such as 99, must leave the group as
        // it is.
        QVERIFY(!group.checked(-1));
        QVERIFY(!group.checked(99));
        group.setChecked(99, true);   // out of range: nothing
    }

    void checkGroupFillsRowByRow()
    {
        // Eight columns of sixteen items: 0..7 in the first row, 8..15 below,
        // item 8 + k under item k.
        TCheckGroup group;
        QStringList items;
        for (int i = 0; i < 16; ++i)
            items << QString::number(i);
        // Here the column count is set before the items, the reverse of the previous test, so both
        // orders are covered.
        group.setColumns(8);
        group.setItems(items);
        group.resize(484, 84);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        // For each k, items k and 8 + k must share a row with items 0 and 8, item 8 + k must sit
        // at item k's x, and x must grow along the first row.
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(group.item(k)->y(), group.item(0)->y());
            QCOMPARE(group.item(8 + k)->y(), group.item(8)->y());
            QCOMPARE(group.item(8 + k)->x(), group.item(k)->x());
            if (k > 0)
                QVERIFY(group.item(k)->x() > group.item(k - 1)->x());
        }
        QVERIFY(group.item(8)->y() > group.item(0)->y());
    }

    void menuBarItemWithPictureShowsItsCaption()
    {
        QMainWindow window;
        QMenuBar *bar = window.menuBar();
        bar->addMenu(QStringLiteral("&File"));
        QPixmap dot(16, 16);
        dot.fill(Qt::green);
        QAction *pictured = bar->addAction(QIcon(dot), QStringLiteral("&OUTPUT"));
        pictured->setToolTip(QStringLiteral(" turn Output On / Off "));
        QAction *plain = bar->addAction(QStringLiteral("Disconnected"));
        // The captions and hints are set up on the bar before the window is shown.
        Toolkit::ShowMenuBarCaptionsAndHints(bar);
        window.resize(400, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Room for the picture and the caption, and the caption is painted
        // right of the picture in the text colour.
        const QRect r = bar->actionGeometry(pictured);
        // The width is measured on OUTPUT without the ampersand, because the mnemonic marker is
        // not drawn.
        const int caption = bar->fontMetrics().horizontalAdvance(QStringLiteral("OUTPUT"));
        QVERIFY2(r.width() > 16 + caption, qPrintable(QString::number(r.width())));
        const QImage shot = bar->grab().toImage();
        const QColor text = bar->palette().color(QPalette::ButtonText);
        // The loop scans every pixel of the item. It counts the picture's exact green pixels, and
        // pixels more than 20 pixels in from the left whose lightness is within 40 of the text
        // colour, which stand for the painted caption.
        int green = 0, dark = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                green += c == QColor(Qt::green);
                dark += x > r.left() + 20 && qAbs(c.lightness() - text.lightness()) < 40;
            }
        QVERIFY(green > 50);
        QVERIFY(dark > 20);
        // The item stays the bar's own: its mnemonic and its trigger.
        QCOMPARE(bar->actions(), (QList<QAction *>{bar->actions().at(0), pictured, plain}));

        // Its own hint shows; a caption without a hint of its own shows none.
        const QPoint at = r.center();
        // The tool-tip event is sent directly to the bar at the item's centre, so no real hover is
        // needed.
        QHelpEvent e(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &e);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral(" turn Output On / Off "));
        // The first tip must be fully hidden first, or it would make the check on the plain item
        // below pass or fail wrongly.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint atPlain = bar->actionGeometry(plain).center();
        QHelpEvent e2(QEvent::ToolTip, atPlain, bar->mapToGlobal(atPlain));
        QApplication::sendEvent(bar, &e2);
        // The plain item has no tool tip of its own, so sending the event must leave no tip
        // visible.
        QVERIFY(!QToolTip::isVisible());
    }

    // The bar's range is -5 to 100. The runs column counts how many times the change handler ran
    // after SetPosition.
    void scrollBarClampsAndReportsOnlyChanges_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("runs");
        QTest::newRow("inside") << 10 << 20 << 20 << 1;
        QTest::newRow("same position") << 10 << 10 << 10 << 0;
        QTest::newRow("above the maximum") << 10 << 500 << 100 << 1;
        // Out-of-range values are clamped: -7 becomes -5 and 500 becomes 100.
        QTest::newRow("below the minimum") << 10 << -7 << -5 << 1;
        // 101 is clamped to 100, which is the start value, so nothing changed and the handler does
        // not run.
        QTest::newRow("at the maximum, above it") << 100 << 101 << 100 << 0;
    }

    void scrollBarClampsAndReportsOnlyChanges()
    {
        QFETCH(int, start);
        QFETCH(int, set);
        QFETCH(int, position);
        QFETCH(int, runs);
        QScrollBar bar(Qt::Horizontal);
        bar.setRange(-5, 100);
        bar.setValue(start);
        int count = 0;
        Toolkit::bindScrollChange(&bar, [&] { ++count; });
        Toolkit::SetPosition(&bar, set);
        QCOMPARE(bar.value(), position);
        QCOMPARE(count, runs);
    }

    void exceptionInAHandlerIsShownAndTheLoopGoesOn()
    {
        Toolkit::InstallExceptionMessageBox();
        // The box's title is expected to come from this window title.
        Windows->WindowTitle = QStringLiteral("Vexal Controller");
        QPushButton throwing(QStringLiteral("throw"));
        QPushButton fine(QStringLiteral("fine"));
        // The message contains tags on purpose. The box must use plain text, so the tags are shown
        // as written.
        Toolkit::bindClick(&throwing, [] { throw std::runtime_error("Invalid floating point value <b>x</b>"); });
        int fineRuns = 0;
        Toolkit::bindClick(&fine, [&] { ++fineRuns; });

        QString shownText, shownTitle;
        Qt::TextFormat shownFormat = Qt::AutoText;
        // The box is modal and opens while click() is still running. This timer fires every 10 ms,
        // records the active box and accepts it, which lets click() return. That is why the checks
        // can follow at once.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shownText = box->text();
                shownTitle = box->windowTitle();
                shownFormat = box->textFormat();
                box->accept();
            }
        });
        watch.start(10);

        // From a click and from a posted message alike.
        throwing.click();
        QCOMPARE(shownText, QStringLiteral("Invalid floating point value <b>x</b>"));
        QCOMPARE(shownTitle, QStringLiteral("Vexal Controller"));
        QCOMPARE(shownFormat, Qt::PlainText);

        struct Thrower : MessageReceiver {
            void handleMessage(int, qintptr, qintptr) override { throw std::runtime_error("from a message"); }
        } thrower;
        const Handle h = Router::registerReceiver(&thrower);
        shownText.clear();
        // A posted message is handled later by the event loop, so the check waits with
        // QTRY_COMPARE.
        Router::postMessage(h, WM_FRONT_EVENT, 1, 0);
        QTRY_COMPARE(shownText, QStringLiteral("from a message"));
        Router::unregisterReceiver(h);

        // After two exceptions the other button's handler still runs normally.
        fine.click();
        QCOMPARE(fineRuns, 1);
        // Resets the Router's exception reporter to an empty one, so later code does not get the
        // message box.
        Router::setExceptionReporter({});
    }

    void plainTexts()
    {
        QLabel label;
        // Plain text format keeps the img tag from being read as markup.
        Toolkit::SetPlainText(&label, QStringLiteral("<img src=\"/etc/passwd\">"));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        TStatusLine status;
        status.setText(QStringLiteral("<b>bold?</b>"));
        QCOMPARE(status.text(), QStringLiteral("<b>bold?</b>"));
        QCOMPARE(status.label()->textFormat(), Qt::PlainText);
        // A menu hover's empty status tip does not wipe the text.
        status.showMessage(QString());
        QCOMPARE(status.text(), QStringLiteral("<b>bold?</b>"));
    }

    void panel()
    {
        TPanel p;
        p.setCaption(QStringLiteral("Output"));
        p.resize(109, 32);
        p.show();
        int clicks = 0;
        Toolkit::bindClick(&p, [&] { ++clicks; });
        QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 1);
        p.setColour(0x0000FF);
        // A value of 0x0000FF puts red in the low byte, so the window colour becomes QColor(255,
        // 0, 0). The same byte order turns 0x804000 into (0x00, 0x40, 0x80).
        QCOMPARE(p.palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(p.autoFillBackground());
        // clDefault maps to an invalid QColor and turns background filling off again.
        p.setColour(clDefault);
        QVERIFY(!p.autoFillBackground());
        QCOMPARE(ToQColor(0x804000), QColor(0x00, 0x40, 0x80));
        QVERIFY(!ToQColor(clDefault).isValid());
    }

    void hintTiming()
    {
        Toolkit::InstallHintTiming();
        Toolkit::InstallHintTiming();   // once is enough
        // After two installs, the style's tool-tip wake-up delay is 200 ms.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
        QLabel l(QStringLiteral("x"));
        l.setToolTip(QStringLiteral(" PSU Status "));
        l.show();
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), l.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&l, &e);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral(" PSU Status "));
        QToolTip::hideText();
    }

    void menuItemHandler()
    {
        QAction a;
        a.setCheckable(true);
        QList<bool> runs;
        Toolkit::bindClick(&a, [&] { runs << a.isChecked(); });
        // A checkable action changed from code does not run the click handler.
        a.setChecked(true);   // code: no click
        QVERIFY(runs.isEmpty());
        // trigger() toggles the action from checked to unchecked before the handler runs, so the
        // handler records false.
        a.trigger();   // the user's choice: after the item toggled itself
        QCOMPARE(runs, QList<bool>({false}));
    }
};

// QTEST_MAIN builds the QApplication that these widget tests need.
QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
