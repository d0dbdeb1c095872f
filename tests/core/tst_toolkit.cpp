// The widget behaviours the handlers rely on.
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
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
        b->setGeometry(0, 0, 80, 24);
        parent.show();
        QList<bool> runs;
        Toolkit::bindCheckClick(b, [&] { runs << b->isChecked(); });

        Toolkit::SetChecked(b, true);
        QCOMPARE(runs, QList<bool>({true}));
        Toolkit::SetChecked(b, true);                  // no change: nothing runs
        QCOMPARE(runs, QList<bool>({true}));
        b->setChecked(false);                          // the plain setter too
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
        Toolkit::bindItemClick(&group, [&](int i) { clicks << qMakePair(i, group.checked(i)); });

        group.setChecked(1, true);
        group.setChecked(3, true);
        group.setChecked(3, false);
        QVERIFY(group.checked(1));
        QVERIFY(!group.checked(3));
        QVERIFY(clicks.isEmpty());

        QCheckBox *c = group.item(2);
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
        QCOMPARE(clicks, (QList<QPair<int, bool>>{{2, true}}));

        // Items keep their states when the columns change.
        group.setColumns(1);
        QVERIFY(group.checked(1));
        QVERIFY(group.checked(2));
        group.setItemEnabled(0, false);
        QVERIFY(!group.itemEnabled(0));
        QVERIFY(!group.checked(-1));
        QVERIFY(!group.checked(99));
        group.setChecked(99, true);   // out of range: nothing
    }

    void scrollBarClampsAndReportsOnlyChanges_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("runs");
        QTest::newRow("inside") << 10 << 20 << 20 << 1;
        QTest::newRow("same position") << 10 << 10 << 10 << 0;
        QTest::newRow("above the maximum") << 10 << 500 << 100 << 1;
        QTest::newRow("below the minimum") << 10 << -7 << -5 << 1;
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
        Windows.WindowTitle = QStringLiteral("Vexal Controller");
        QPushButton throwing(QStringLiteral("throw"));
        QPushButton fine(QStringLiteral("fine"));
        Toolkit::bindClick(&throwing, [] { throw std::runtime_error("Invalid floating point value <b>x</b>"); });
        int fineRuns = 0;
        Toolkit::bindClick(&fine, [&] { ++fineRuns; });

        QString shownText, shownTitle;
        Qt::TextFormat shownFormat = Qt::AutoText;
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
        Router::postMessage(h, WM_FRONT_EVENT, 1, 0);
        QTRY_COMPARE(shownText, QStringLiteral("from a message"));
        Router::unregisterReceiver(h);

        fine.click();
        QCOMPARE(fineRuns, 1);
        Router::setExceptionReporter({});
    }

    void plainTexts()
    {
        QLabel label;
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
        QCOMPARE(p.palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(p.autoFillBackground());
        p.setColour(clDefault);
        QVERIFY(!p.autoFillBackground());
        QCOMPARE(ToQColor(0x804000), QColor(0x00, 0x40, 0x80));
        QVERIFY(!ToQColor(clDefault).isValid());
    }

    void hintTiming()
    {
        Toolkit::InstallHintTiming();
        Toolkit::InstallHintTiming();   // once is enough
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
        a.setChecked(true);   // code: no click
        QVERIFY(runs.isEmpty());
        a.trigger();          // the user's choice: after the item toggled itself
        QCOMPARE(runs, QList<bool>({false}));
    }
};

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
