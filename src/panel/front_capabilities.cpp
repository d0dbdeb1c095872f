// Fitting the front panel to the connected unit.
#include "panel/front_capabilities.h"

#include "core/delay.h"
#include "core/router.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_manual.h"
#include "panel/front_unbuilt.h"
#include "panel/front_window.h"
#include "panel/panel_logic.h"
#include "recording/graph_window.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>

using namespace Panel;

namespace {

void SetBackground(QWidget *wd, Colour c)
{
    QPalette pal = wd->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    wd->setPalette(pal);
    wd->setAutoFillBackground(c != clDefault);
}

} // namespace

FrontCapabilities::FrontCapabilities(TPsuFrontpF *window) : QObject(window), w(window) {}

void FrontCapabilities::ApplyDeviceCapabilities()
{
    auto *ui = w->ui;
    const bool cp = IsCpModel;
    const BarRanges ranges = ComputeBarRanges(cp, MaxVolt, MaxAmp, MaxPow, NegAmpMax, NegPowMax);

    // 1. ranges of the set-point bars
    ui->voltsb->setMaximum(RoundEven(10.0 * MaxVolt));
    ui->ampssb->setMaximum(RoundEven(10.0 * MaxAmp));

    // 2, 3. identification colour, measurement flush schedule
    w->Unbuilt->UpdateColorBar();
    FlushDeadline = TickMs() + 66000;
    SampleIndex = -1;

    // 4. option groups
    const std::int32_t sink = SinkState;
    ui->outsgb->setEnabled(DigioSlot > 0);
    ui->relaygb->setEnabled(IsoSlot > 0);
    ui->powersinkgb->setEnabled(sink & 1);
    if (IsPscEth && !IsP150P300)
        ui->outsgb->setEnabled(true);

    // 5. stored programs
    QString catalog, seqName, pud, idn;
    {
        QMutexLocker lock(&SessionLock);
        catalog = SeqCatalog;
        seqName = SeqName;
        pud = PudText;
        idn = IdnText;
    }
    if (auto *seqCb = w->findChild<QComboBox *>(QStringLiteral("SeqCB"))) {
        const QSignalBlocker block(seqCb);
        seqCb->clear();
        QStringList names = catalog.split(QLatin1Char('\n'));
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        seqCb->addItems(names);
        if (seqCb->isEditable())
            seqCb->setEditText(seqName);
        else
            seqCb->setCurrentIndex(seqCb->findText(seqName));
    }
    if (catalog.trimmed().isEmpty())
        if (auto *gb = w->findChild<QWidget *>(QStringLiteral("SequencerGB")))
            gb->setEnabled(false);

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
        ui->panelp->resize(ui->panelp->width(), ui->panelv->height());
        ui->negwattsb->setMinimum(ranges.negPowMin);
        ui->negampssb->setMinimum(ranges.negAmpMin);
        ui->wattsb->setMaximum(ranges.powMax);
        ui->voltsb->setMaximum(ranges.voltMax);
        ui->ampssb->setMaximum(ranges.ampMax);
        ui->negwattsb->setMaximum(0);
        ui->negampssb->setMaximum(0);
        SinkBoxesUpdating = true;
        ui->rsdPsCb->setChecked(sink & 4);
        ui->interPsCb->setChecked(sink & 8);
        ui->outPsCb->setChecked(sink & 16);
        SinkBoxesUpdating = false;
    } else {
        // 8.
        const Colour c = ui->panelr->colour();
        ui->panelp->setColour(c);
        SetBackground(ui->statp, c);
        ui->panelp->resize(ui->panelp->width(), 60);
        ui->powersinkgb->setChecked(0, sink & 2);
        ui->powersinkgb->setChecked(1, sink & 4);
        ui->powersinkgb->setChecked(2, sink & 8);
        ui->powersinkgb->setChecked(3, sink & 16);
    }

    // 9. information text
    InfoInputs in;
    in.cpModel = cp;
    in.master = IsMaster;
    in.slave = IsSlave;
    in.msUnits = MsUnits;
    in.msId = MsId;
    in.idn = idn;
    in.pud = pud;
    in.interfaces = InterfacesText;
    in.host = psucomf ? psucomf->HostText() : QString();
    in.maxVolt = MaxVolt;
    in.maxAmp = MaxAmp;
    in.maxPow = MaxPow;
    in.negAmpMax = NegAmpMax;
    in.negPowMax = NegPowMax;
    in.limVolt = LimVolt;
    in.limAmp = LimAmp;
    in.limNegAmp = LimNegAmp;
    in.limPow = LimPow;
    in.limNegPow = LimNegPow;
    in.limVoltOn = LimVoltOn;
    in.limAmpOn = LimAmpOn;
    in.limNegAmpOn = LimNegAmpOn;
    in.limPowOn = LimPowOn;
    in.limNegPowOn = LimNegPowOn;
    Toolkit::SetPlainText(ui->psuinfost, InfoText(in));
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
    if (!marks.powHint.isEmpty())
        ui->wliml->setToolTip(marks.powHint);

    if (cp) {
        // 11.3 default sink set-points, 11.4 their send after a countdown
        const SinkDefaults d = DefaultSinkSetpoints(DefaultWatt, DefNegAmp, DefNegWatt, MaxPow, NegPowMax);
        SetpointPow = d.pow;
        Toolkit::SetPosition(ui->wattsb, RoundEven(d.pow));
        SetpointNegAmp = d.negAmp;
        Toolkit::SetPosition(ui->negampssb, RoundEven(10.0 * d.negAmp));
        SetpointNegPow = d.negPow;
        Toolkit::SetPosition(ui->negwattsb, RoundEven(d.negPow));
    }

    // The unit may have switched its output off (its watchdog) or on while
    // no session ran: the wanted state is taken from the unit's next poll.
    w->Manual->ExpectOutputFromUnit(cp);

    // 12. items of the communication window
    if (psucomf)
        psucomf->EnableFullModelItems(!IsP150P300);

    // 13.
    Toolkit::SetPlainText(ui->psuwebinfl, IsPscEth ? QStringLiteral("No monitoring for PSC-ETH.")
                                                   : QStringLiteral("Waiting for data..."));

    // 14. title from the unit's user data
    if (Pud2Title && !TitleGiven && pud.size() > 2) {
        w->setWindowTitle(pud);
        ApplicationTitle = pud;
    }
    // 15.
    if (psucomf)
        psucomf->setWindowTitle(QLatin1String("Communication: ") + w->windowTitle());
    // 16.
    if (NgrafF && !NgrafF->isVisible())
        Router::postFront(FE_SHOW_GRAPH);

    // 17. a slave unit is refused unless Shift is held
    if (IsSlave && !ShiftHeld) {
        Router::sendComm(CC_DISCONNECT);
        QMessageBox::information(w, WindowTitle, QStringLiteral("I am slave, please contact my Master!\n\nDisconnecting..."));
    }
}
