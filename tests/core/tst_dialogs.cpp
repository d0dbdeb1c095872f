// The warning box shared by the windows.
#include "core/dialogs.h"
#include "core/shared_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QtTest>

// Checks that ShowWarningBox opens a modal warning with one OK button and a title from
// Windows->WindowTitle, and that it can be called from another thread.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Resets the shared state so that the title set in one case does not carry into the next.
    void init() { ResetSharedState(); }

    void warningBox_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("title") << "Vexal Controller - Bench";
        QTest::newRow("empty title") << "";
    }
    void warningBox()
    {
        QFETCH(QString, title);
        Windows->WindowTitle = title;
        // The <b> tags show whether the text is rendered as markup; the box must show it as plain
        // text.
        const QString text = QStringLiteral(
            "Error in file operation APPEND: No space left on device\n/tmp/<b>x</b>.csv");
        bool seen = false;
        // ShowWarningBox returns only once the box is closed, so this timer fires inside the box's
        // own event loop, checks it and clicks OK.
        QTimer::singleShot(50, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            // Compared trimmed: with an empty title the box's title must still be non-empty, so it
            // is made of blanks only.
            QCOMPARE(box->windowTitle().trimmed(), title);
            QVERIFY(!box->windowTitle().isEmpty());   // X11 would show the program's name instead
            QCOMPARE(box->text(), text);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QVERIFY(box->isModal());
            box->button(QMessageBox::Ok)->click();
        });
        ShowWarningBox(text);
        QVERIFY(seen);
    }

    // A file error reported by a writer thread: the call returns at once and
    // the box appears on the GUI thread.
    void warningBoxFromThread()
    {
        Windows->WindowTitle = QStringLiteral("Vexal Controller");
        QThread *worker = QThread::create([] { ShowWarningBox(QStringLiteral("from the writer")); });
        worker->start();
        QVERIFY(worker->wait(2000));
        delete worker;
        QString shownTitle;
        QString shownText;
        QTimer::singleShot(50, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shownTitle = box->windowTitle();
                shownText = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        // QTRY_COMPARE runs the event loop, so the box the worker asked for opens on this thread,
        // and the timer reads and closes it.
        QTRY_COMPARE(shownText, QStringLiteral("from the writer"));
        QCOMPARE(shownTitle, QStringLiteral("Vexal Controller"));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
