// Fitting the front panel to the connected unit.
#include "panel/front_capabilities.h"

#include "core/delay.h"
#include "core/router.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_device_programs.h"
#include "panel/front_main_timer.h"
#include "panel/front_manual.h"
#include "panel/front_recording.h"
#include "panel/front_window.h"
#include "panel/panel_logic.h"
#include "recording/graph_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabWidget>
#include <QWidget>

using namespace Panel;

namespace {

// Auto-fill is switched on only for a real colour, so passing clDefault leaves the widget unfilled
// and lets its parent's background show again.
void SetBackground(QWidget *wd, Colour c)
{
    QPalette pal = wd->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    wd->setPalette(pal);
    wd->setAutoFillBackground(c != clDefault);
}

}   // namespace

FrontCapabilities::FrontCapabilities(TPsuFrontpF &window, const Widgets &widgets, FrontManual &manual,
                                     FrontDevicePrograms &devicePrograms, FrontRecording &recording,
                                     FrontMainTimer &mainTimer)
    : QObject(&window), m_window(window), m_ui(widgets), m_manual(manual), m_devicePrograms(devicePrograms),
      m_recording(recording), m_mainTimer(mainTimer)
{}

void FrontCapabilities::ApplyDeviceCapabilities()
{
    const Widgets *ui = &m_ui;
    const bool cp = Unit.IsCpModel;
    // The ranges are computed once but applied only in the CP branch. There they overwrite the
    // volt and amp maxima set just below; a non-CP unit keeps those plain maxima times ten.
    const BarRanges ranges = ComputeBarRanges(cp, Unit.MaxVolt, Unit.MaxAmp, Unit.MaxPow, Unit.NegAmpMax,
                                              Unit.NegPowMax);

    // 1. ranges of the set-point bars
    ui->voltsb->setMaximum(BarMaximum(10.0 * Unit.MaxVolt));
    ui->ampssb->setMaximum(BarMaximum(10.0 * Unit.MaxAmp));

    // 2, 3. identification colour, measurement flush schedule
    m_mainTimer.UpdateColorBar();
    m_recording.SessionReady();

    // 4. option groups
    const std::int32_t sink = Unit.SinkState;
    ui->outsgb->setEnabled(Unit.DigioSlot > 0);
    ui->relaygb->setEnabled(Unit.IsoSlot > 0);
    // SinkState is a bit set. Bit 0 (1) enables the sink group, and bits 1 to 4 (2, 4, 8, 16) set
    // check boxes below. For example, 13 = 1 + 4 + 8 enables the group and checks the boxes for 4
    // and 8.
    ui->powersinkgb->setEnabled(sink & 1);
    // This comes after the slot test so that a PSC-ETH unit other than a P150/P300 gets the
    // outputs group even with DigioSlot 0.
    if (Unit.IsPscEth && !Unit.IsP150P300)
        ui->outsgb->setEnabled(true);

    // 5. stored programs
    QString catalog, pud, idn, interfaces;
    // The four texts are copied in one locked pass and then used after the lock is released, for
    // the program group, the information text and the title.
    WithSessionLock([&](const SessionGuardedRecord &locked) {
        catalog = locked.SeqCatalog;
        pud = locked.PudText;
        idn = locked.IdnText;
        interfaces = locked.InterfacesText;
    });
    m_devicePrograms.ShowSequencerCatalog();
    // Without stored programs the group is disabled; a later unit with
    // programs enables it again.
    ui->SequencerGB->setEnabled(!catalog.trimmed().isEmpty());

    // 6. what the model shows
    ui->watted->setVisible(cp);
    ui->wattsb->setVisible(cp);
    ui->NegGB->setVisible(cp);
    ui->powersinkgb->setVisible(!cp);

    if (cp) {
        // 7.
        const Colour black = ui->panelv->colour();
        ui->panelp->setColour(black);
        SetBackground(ui->statp, black);
        // In the CP layout the power panel takes the voltage panel's height; the other branch
        // fixes it at 60.
        ui->panelp->resize(ui->panelp->width(), ui->panelv->height());
        ui->negwattsb->setMinimum(ranges.negPowMin);
        ui->negampssb->setMinimum(ranges.negAmpMin);
        ui->wattsb->setMaximum(ranges.powMax);
        ui->voltsb->setMaximum(ranges.voltMax);
        ui->ampssb->setMaximum(ranges.ampMax);
        // The sink bars run from their negative minimum up to 0.
        ui->negwattsb->setMaximum(0);
        ui->negampssb->setMaximum(0);
        // The flag is true only while the three boxes are set from SinkState, and false again
        // before the information text is built.
        Windows->SinkBoxesUpdating = true;
        ui->rsdPsCb->setChecked(sink & 4);
        ui->interPsCb->setChecked(sink & 8);
        ui->outPsCb->setChecked(sink & 16);
        Windows->SinkBoxesUpdating = false;
    } else {
        // 8.
        const Colour c = ui->panelr->colour();
        ui->panelp->setColour(c);
        SetBackground(ui->statp, c);
        ui->panelp->resize(ui->panelp->width(), 60);
        // Indices 0 to 3 of the sink group take bits 1 to 4 (2, 4, 8, 16); bit 0 went to the
        // group's enabled state above.
        ui->powersinkgb->setChecked(0, sink & 2);
        ui->powersinkgb->setChecked(1, sink & 4);
        ui->powersinkgb->setChecked(2, sink & 8);
        ui->powersinkgb->setChecked(3, sink & 16);
    }

    // 9. information text
    InfoInputs in;
    in.cpModel = cp;
    in.master = Unit.IsMaster;
    in.slave = Unit.IsSlave;
    in.msUnits = Unit.MsUnits;
    in.msId = Unit.MsId;
    in.idn = idn;
    in.pud = pud;
    in.interfaces = interfaces;
    // Without a communication window the host text stays empty.
    in.host = psucomf ? psucomf->HostText() : QString();
    in.maxVolt = Unit.MaxVolt;
    in.maxAmp = Unit.MaxAmp;
    in.maxPow = Unit.MaxPow;
    in.negAmpMax = Unit.NegAmpMax;
    in.negPowMax = Unit.NegPowMax;
    in.limVolt = Unit.LimVolt;
    in.limAmp = Unit.LimAmp;
    in.limNegAmp = Unit.LimNegAmp;
    in.limPow = Unit.LimPow;
    in.limNegPow = Unit.LimNegPow;
    in.limVoltOn = Unit.LimVoltOn;
    in.limAmpOn = Unit.LimAmpOn;
    in.limNegAmpOn = Unit.LimNegAmpOn;
    in.limPowOn = Unit.LimPowOn;
    in.limNegPowOn = Unit.LimNegPowOn;
    Toolkit::SetPlainText(ui->psuinfost, InfoText(in));
    // A slave unit brings the information tab to the front, ahead of the refusal at the end.
    if (in.slave)
        ui->tabInfo->setCurrentWidget(ui->infisheet);

    // 10, 11.1, 11.2 limit marks
    const LimitMarks marks = ComputeLimitMarks(in);
    ui->vliml->setVisible(marks.voltVisible);
    ui->aliml->setVisible(marks.ampVisible);
    ui->wliml->setVisible(marks.powVisible);
    ui->aliml->setText(marks.ampCaption);
    ui->wliml->setText(marks.powCaption);
    ui->vliml->setToolTip(marks.voltHint);
    ui->aliml->setToolTip(marks.ampHint);
    // The voltage and current hints are written every time, but the power hint only when
    // non-empty, so an empty powHint keeps the hint from before.
    if (!marks.powHint.isEmpty())
        ui->wliml->setToolTip(marks.powHint);

    if (cp) {
        // 11.3 default sink set-points, 11.4 their send after a countdown
        const SinkDefaults d = DefaultSinkSetpoints(Settings.DefaultWatt, Settings.DefNegAmp, Settings.DefNegWatt,
                                                    Unit.MaxPow, Unit.NegPowMax);
        // Each default is stored in Wanted and also shown on its bar. The negative-amps bar takes
        // ten times its value, like the volt and amp maxima, while both power bars take watts
        // unscaled.
        Wanted.SetpointPow = d.pow;
        Toolkit::SetPosition(ui->wattsb, BarPosition(d.pow));
        Wanted.SetpointNegAmp = d.negAmp;
        Toolkit::SetPosition(ui->negampssb, BarPosition(10.0 * d.negAmp));
        Wanted.SetpointNegPow = d.negPow;
        Toolkit::SetPosition(ui->negwattsb, BarPosition(d.negPow));
    }

    // The unit may have switched its output off (its watchdog) or on while
    // no session ran: the wanted state is taken from the unit's next poll.
    m_manual.ExpectOutputFromUnit(cp);

    // 12. items of the communication window
    if (psucomf)
        psucomf->EnableFullModelItems(!Unit.IsP150P300);

    // 13.
    Toolkit::SetPlainText(ui->psuwebinfl, Unit.IsPscEth ? QStringLiteral("No monitoring for PSC-ETH.")
                                                        : QStringLiteral("Waiting for data..."));

    // 14. title from the unit's user data
    if (Settings.Pud2Title && !Windows->TitleGiven && pud.size() > 2) {
        // User data of two characters or fewer never becomes the title, and a title given by the
        // user takes precedence over the unit's.
        m_window.setWindowTitle(pud);
        Windows->ApplicationTitle = pud;
    }
    // 15.
    if (psucomf)
        psucomf->setWindowTitle(QLatin1String("Communication: ") + m_window.Caption());
    // 16.
    if (NgrafF && !NgrafF->isVisible())
        Router::postFront(FE_SHOW_GRAPH);

    // 17. a slave unit is refused unless Shift is held
    if (Unit.IsSlave && !Session.ShiftHeld) {
        // The disconnect is sent before the modal notice opens, so the session ends while the
        // notice waits. Holding Shift when the capabilities arrive keeps a slave connected.
        Router::sendComm(CC_DISCONNECT);
        QMessageBox::information(&m_window, Windows->WindowTitle,
                                 QStringLiteral("I am slave, please contact my Master!\n\nDisconnecting..."));
    }
}
