// The Macro page laid out by the macro rules on plain widgets, the way the
// main window makes its buttons after the settings load: twelve buttons in
// two columns, the memo below, hints and enabled states; clicks go through
// the rules. With VARDIX_SCREENSHOT=<file.png> the page is saved.
#include "panel/macro_rules.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace MacroRules;

class TestMacroPage : public QObject
{
    Q_OBJECT

private slots:
    void page()
    {
        Texts captions, commands;
        captions[1] = QStringLiteral("Output ON");
        commands[1] = QStringLiteral("output 1");
        captions[2] = QStringLiteral("Output OFF");
        commands[2] = QStringLiteral("output 0");
        captions[4] = QStringLiteral("Measure V and I");
        commands[4] = QStringLiteral("meas:volt?;meas:curr?");
        captions[5] = QStringLiteral("Beep twice");
        commands[5] = QStringLiteral("syst:beep\\nsyst:beep");
        captions[6] = QStringLiteral("Read last error");
        commands[6] = QStringLiteral("syst:err?");
        commands[9] = QStringLiteral("*rst");   // no caption: disabled
        ApplyDefaultMacro3(captions, commands);

        QWidget page;
        page.resize(496, 270);
        QList<QPushButton *> buttons;
        for (const MacroButton &b : Buttons(captions, commands)) {
            auto *btn = new QPushButton(b.caption, &page);
            btn->setGeometry(b.geometry);
            btn->setToolTip(b.hint);
            btn->setEnabled(b.enabled);
            btn->setProperty("tag", b.number);
            buttons << btn;
        }
        auto *memo = new QPlainTextEdit(&page);
        memo->setObjectName(QStringLiteral("MacroMe"));
        memo->setReadOnly(true);
        memo->setToolTip(QString::fromLatin1(MemoHint));
        memo->setGeometry(12, 216, 472, 48);

        QString status;
        QString sent;
        bool connected = true;
        for (QPushButton *btn : buttons) {
            QObject::connect(btn, &QPushButton::clicked, &page, [&, btn] {
                const ClickOutcome o = Click(connected, btn->property("tag").toInt(), btn->text(), commands);
                if (o.setMemo)
                    memo->setPlainText(o.memo);
                if (o.setStatus)
                    status = o.status;
                if (o.send)
                    sent = o.command;
            });
        }

        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(buttons[6]->geometry(), QRect(12, 115, 228, 27));
        QCOMPARE(buttons[11]->geometry(), QRect(256, 181, 228, 27));
        QCOMPARE(buttons[2]->text(), QStringLiteral("Read Identification"));
        QVERIFY(!buttons[8]->isEnabled());

        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QCOMPARE(sent, QStringLiteral("*idn?"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("Running Macro Read Identification"));
        memo->setPlainText(MemoAfterReply(QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201")));

        const QByteArray out = qgetenv("VARDIX_SCREENSHOT");
        if (!out.isEmpty())
            QVERIFY(page.grab().save(QString::fromLocal8Bit(out)));

        // Not connected: only the status bar changes.
        connected = false;
        sent.clear();
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QCOMPARE(status, QStringLiteral(" Error: The PSU is Not Connected!"));
        QVERIFY(sent.isEmpty());
        QCOMPARE(memo->toPlainText(), QStringLiteral("DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201"));
    }
};

QTEST_MAIN(TestMacroPage)
#include "tst_macro_page.moc"
