// Manual control: set-point edits and bars, the slow change, the output
// toggle and the keyboard actions.
#include "panel/frontlive.h"

#include "core/router.h"
#include "panel/front_window.h"
#include "core/toolkit.h"
#include "core/delay.h"
#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <stdexcept>

using namespace Panel;

Panel::SlowChange SlowChangeState;

namespace {

std::atomic<double> &SetpointOf(int which)
{
    switch (which) {
    case 0: return SetpointVolt;
    case 1: return SetpointAmp;
    case 2: return SetpointPow;
    case 3: return SetpointNegAmp;
    default: return SetpointNegPow;
    }
}

// Position unit of each bar: 0.1 V, 0.1 A, 1 W, 0.1 A, 1 W.
double BarUnit(int which)
{
    return (which == 2 || which == 4) ? 1.0 : 0.1;
}

int EditDecimals(int which)
{
    return (which == 2 || which == 4) ? 0 : 2;
}

// A command is in the mailbox that the session has not taken yet.
bool MailboxHoldsCommand()
{
    return PendingCmd != CMD_POLL && PendingCmd != CMD_IDLE && PendingCmd != CMD_NONE;
}

Triple CurrentSetpoints()
{
    return Triple{SetpointVolt, SetpointAmp, SetpointPow};
}

} // namespace

QScrollBar *FrontLive::bar(int which) const
{
    auto *ui = w->ui;
    switch (which) {
    case 0: return ui->voltsb;
    case 1: return ui->ampssb;
    case 2: return ui->wattsb;
    case 3: return ui->negampssb;
    default: return ui->negwattsb;
    }
}

QLineEdit *FrontLive::edit(int which) const
{
    auto *ui = w->ui;
    switch (which) {
    case 0: return ui->volted;
    case 1: return ui->amped;
    case 2: return ui->watted;
    case 3: return ui->negamped;
    default: return ui->negwatted;
    }
}

void FrontLive::FormShowManual()
{
    auto *ui = w->ui;
    ui->volted->setText(QString::number(SetpointVolt, 'f', 2));
    ui->amped->setText(QString::number(SetpointAmp, 'f', 2));
    Toolkit::SetPosition(ui->voltsb, RoundEven(SetpointVolt * 10.0));
    Toolkit::SetPosition(ui->ampssb, RoundEven(SetpointAmp * 10.0));
    Toolkit::SetPosition(ui->wattsb, 1000);
    ui->outpan->setToolTip(ui->output->toolTip());
}

// ---------------------------------------------------------------------------
// Set-point entry
// ---------------------------------------------------------------------------
void FrontLive::SetpointEnter(int which, bool shift)
{
    auto *ui = w->ui;
    QLineEdit *e = edit(which);
    const std::optional<double> parsed = ParseNumber(e->text());
    if (!parsed) {
        // Not a finite number (text pasted in, "nan", "inf"): nothing is
        // sent, the edit shows the set-point again.
        w->SetStatusText(QLatin1Char(' ') + InvalidFloatMessage(e->text()));
        e->setText(QString::number(SetpointOf(which).load(), 'f', EditDecimals(which)));
        return;
    }
    const double value = *parsed;
    if (which > 0 && value < 0) {
        // A negative current or power is a sink set-point.
        if (which == 1)
            Toolkit::SetPosition(ui->negampssb, RoundEven(value * 10.0));
        else
            Toolkit::SetPosition(ui->negwattsb, RoundEven(value));
        Router::sendComm(CC_SEND_NEG_SETPOINTS);
        SetpointOf(which) = bar(which)->value() * BarUnit(which);
        e->setText(QString::number(SetpointOf(which).load(), 'f', EditDecimals(which)));
        ui->tabInfo->setCurrentWidget(ui->Tabmanual);
        return;
    }
    const double maximum = which == 0 ? MaxVolt.load() : which == 1 ? MaxAmp.load() : MaxPow.load();
    SetpointOf(which) = LimitToMax(value, maximum);
    Toolkit::SetPosition(ui->voltsb, RoundEven(SetpointVolt * 10.0));
    Toolkit::SetPosition(ui->ampssb, RoundEven(SetpointAmp * 10.0));
    Toolkit::SetPosition(ui->wattsb, RoundEven(SetpointPow));
    SendSetpoints(!shift);
}

void FrontLive::SinkEnter(int which)
{
    auto *ui = w->ui;
    QLineEdit *e = edit(3 + which);
    const std::optional<double> parsed = ParseNumber(e->text());
    if (!parsed)
        throw std::runtime_error(InvalidFloatMessage(e->text()).toStdString());   // shown in a message box
    const double value = *parsed;
    const double limited = LimitSink(value, which == 0 ? NegAmpMax.load() : NegPowMax.load());
    SetpointOf(3 + which) = limited;
    if (value > 0 || limited != value)
        e->setText(QString::number(limited, 'f', EditDecimals(3 + which)));
    if (which == 0)
        Toolkit::SetPosition(ui->negampssb, RoundEven(SetpointNegAmp * 10.0));
    else
        Toolkit::SetPosition(ui->negwattsb, RoundEven(SetpointNegPow));
    Router::sendComm(CC_SEND_NEG_SETPOINTS);
}

void FrontLive::Wheel(int which, int delta)
{
    QScrollBar *b = bar(which);
    Toolkit::SetPosition(b, b->value() + (delta > 0 ? 1 : -1));
    if (!SlowChangeState.active())
        SlowChangeState.directSend(CurrentSetpoints());
    Router::sendComm(CC_SEND_SETPOINTS);
}

// ---------------------------------------------------------------------------
// Bars
// ---------------------------------------------------------------------------
void FrontLive::BarChange(int which)
{
    if (which <= 2 && !MainShown)
        return;
    QScrollBar *b = bar(which);
    SetpointOf(which) = b->value() * BarUnit(which);
    edit(which)->setText(QString::number(SetpointOf(which).load(), 'f', EditDecimals(which)));
    // Only a user's move of the bar sends; bars set by the program do not.
    if (m_userBar != b)
        return;
    m_userBar = nullptr;
    if (which <= 2)
        SendSetpoints(false);
    else
        Router::sendComm(CC_SEND_NEG_SETPOINTS);
}

// ---------------------------------------------------------------------------
// Sending the set-points, slowly or at once
// ---------------------------------------------------------------------------
void FrontLive::SendSetpoints(bool slow)
{
    auto *ui = w->ui;
    if (slow) {
        bool started = false;
        if (ui->animateMN->isChecked() && !SlowChangeState.active())
            started = SlowChangeState.begin(CurrentSetpoints());
        if (SlowChangeState.active()) {
            // The next step waits until the session has taken the previous
            // one from the mailbox; composing it now would replace that step.
            if (!started && MailboxHoldsCommand())
                return;
            const Triple t = SlowChangeState.next();
            SetpointVolt = t.volt;
            SetpointAmp = t.amp;
            SetpointPow = t.pow;
            Toolkit::SetPosition(ui->ampssb, RoundEven(SetpointAmp * 10.0));
            Toolkit::SetPosition(ui->voltsb, RoundEven(SetpointVolt * 10.0));
            Toolkit::SetPosition(ui->wattsb, RoundEven(SetpointPow));
            SlowChangeState.finishStep(CurrentSetpoints());
            SlowChangeActive = SlowChangeState.active();
            Router::sendComm(CC_SEND_SETPOINTS);
            return;
        }
    }
    SlowChangeState.directSend(CurrentSetpoints());
    SlowChangeActive = SlowChangeState.active();
    Router::sendComm(CC_SEND_SETPOINTS);
}

void FrontLive::animateMNClick()
{
    if (!w->ui->animateMN->isChecked()) {
        SlowChangeState.jumpToEnd();
        SendSetpoints(true);
    }
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------
void FrontLive::OutputToggled()
{
    auto *ui = w->ui;
    const bool on = ui->output->isChecked();
    OutputWanted = on;
    m_outputSyncPending = false;   // the user decided
    if (ui->OnOutpuClearStatMN->isChecked()) {
        if (on) {
            ClearStatsPending = true;
            StatPaused = false;
        } else {
            StatPaused = true;
        }
        Delay(3);
    }
    std::int32_t regB = 0;
    {
        QMutexLocker lock(&SessionLock);
        regB = SessionValues.StatRegB;
    }
    if (on && OutputCheck)
        Router::sendComm(CC_OUTPUT_CHECK);
    else if (regB & RegBProgramRunning)
        Router::sendComm(CC_OUTPUT_STATE);
    else
        SendSetpoints(false);
    if (ProgramRunning && !on)
        ProgramRunning = false;
    if (MeasureAutoOff)
        Router::postFront(FE_MEASURE_AFTER_OUTPUT, 10);
}

void FrontLive::OutputMNClick()
{
    // The change of state runs OutputToggled once.
    w->ui->output->toggle();
}

void FrontLive::singlemeasuremnClick()
{
    Router::postComm(CC_MEASURE);
}

// ---------------------------------------------------------------------------
// Keyboard actions
// ---------------------------------------------------------------------------
void FrontLive::RunAction(char key)
{
    auto *ui = w->ui;
    switch (key) {
    case 'V':
        ui->volted->setFocus(Qt::ShortcutFocusReason);
        break;
    case 'A':
        ui->amped->setFocus(Qt::ShortcutFocusReason);
        break;
    case 'W':
        if (!ui->watted->isHidden())
            ui->watted->setFocus(Qt::ShortcutFocusReason);
        break;
    case 'M':
        ui->tabInfo->setCurrentWidget(ui->Tabmanual);
        break;
    case 'N':
        if (!ui->NegGB->isHidden()) {
            ui->tabInfo->setCurrentWidget(ui->Tabmanual);
            ui->negamped->setFocus(Qt::ShortcutFocusReason);
        }
        break;
    case 'E':
        if (!ui->NegGB->isHidden()) {
            ui->tabInfo->setCurrentWidget(ui->Tabmanual);
            ui->negwatted->setFocus(Qt::ShortcutFocusReason);
        }
        break;
    default:
        break;
    }
}
