// The stored-program group laid out on plain widgets and driven by its
// rules: the lime frame follows the reported state, Run's hint shows the
// step. With VARDIX_SCREENSHOT=<file.png> the group is saved while a program
// runs.
#include "panel/device_program_rules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

using namespace DeviceProgramRules;

class TestDeviceProgramGroup : public QObject
{
    Q_OBJECT

private slots:
    void group()
    {
        QGroupBox gb(QString::fromLatin1(GroupCaption));
        gb.resize(488, 96);
        auto *frame = new QWidget(&gb);
        frame->setObjectName(QStringLiteral("seqbpan"));
        frame->setAutoFillBackground(true);
        QPalette lime = frame->palette();
        lime.setColor(QPalette::Window, QColor(0, 255, 0));
        frame->setPalette(lime);
        auto *cb = new QComboBox(&gb);
        cb->setGeometry(10, 24, 150, 26);
        cb->setEditable(true);
        cb->setMaxVisibleItems(SeqCBRows);
        cb->setToolTip(QString::fromLatin1(SeqCBHint));
        cb->addItems(CatalogItems(QStringLiteral("Charge\nDischarge\n")));
        auto *run = new QPushButton(QString::fromUtf8(RunCaption), &gb);
        auto *pause = new QPushButton(QString::fromUtf8(PauseCaption), &gb);
        auto *stop = new QPushButton(QString::fromUtf8(StopCaption), &gb);
        auto *trig = new QPushButton(QString::fromLatin1(TriggerCaption), &gb);
        run->setGeometry(172, 24, 96, 27);
        pause->setGeometry(276, 24, 96, 27);
        stop->setGeometry(380, 24, 96, 27);
        trig->setGeometry(172, 60, 96, 27);
        run->setToolTip(QString::fromLatin1(RunHintStart));
        pause->setToolTip(QString::fromLatin1(PauseHint));
        stop->setToolTip(QString::fromLatin1(StopHint));
        trig->setToolTip(QString::fromLatin1(TriggerHint));
        frame->lower();

        auto apply = [&](int state) {
            const ButtonsUpdate u = UpdateSequencerButtons(state, run->geometry(), pause->geometry(), stop->geometry());
            if (!u.changes)
                return;
            QPushButton *target = u.captionOn == Button::Run ? run : u.captionOn == Button::Pause ? pause
                                                              : u.captionOn == Button::Stop  ? stop : nullptr;
            if (target)
                target->setText(u.caption);
            if (u.runEnabled)
                run->setEnabled(*u.runEnabled);
            if (u.pauseEnabled)
                pause->setEnabled(*u.pauseEnabled);
            if (u.stopEnabled)
                stop->setEnabled(*u.stopEnabled);
            frame->setGeometry(u.frame);
        };

        apply(SeqStop);
        gb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gb));
        QCOMPARE(frame->geometry(), QRect(378, 22, 100, 31));
        QVERIFY(run->isEnabled() && !pause->isEnabled() && !stop->isEnabled());

        // The unit reports RUN at step 12.
        apply(SeqRun);
        run->setToolTip(RunHint(12));
        QCOMPARE(frame->geometry(), QRect(170, 22, 100, 31));
        QVERIFY(!run->isEnabled() && pause->isEnabled() && stop->isEnabled());
        QCOMPARE(run->toolTip(), QStringLiteral("Step: 12"));
        QTest::qWait(50);
        const QImage shot = gb.grab().toImage();
        // The lime frame shows around Run, not around Stop.
        QCOMPARE(shot.pixelColor(171, 40), QColor(0, 255, 0));
        QVERIFY(shot.pixelColor(379, 40) != QColor(0, 255, 0));
        const QByteArray out = qgetenv("VARDIX_SCREENSHOT");
        if (!out.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(out)));

        // Unknown: nothing but the frame changes.
        apply(SeqUnknown);
        QVERIFY(!run->isEnabled() && pause->isEnabled() && stop->isEnabled());
        QCOMPARE(frame->geometry(), QRect(382, 26, 4, 4));
    }
};

QTEST_MAIN(TestDeviceProgramGroup)
#include "tst_device_program_group.moc"
