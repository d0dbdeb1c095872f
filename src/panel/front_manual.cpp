// Manual control: set-point edits and bars, the slow change, the output
// toggle and the keyboard actions.
#include "panel/front_manual.h"

#include "core/delay.h"
#include "core/router.h"
#include "core/text_formats.h"
#include "core/toolkit.h"
#include "panel/front_displays.h"
#include "panel/front_services.h"

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

using namespace Panel;

namespace {

std::atomic<double> &SetpointOf(int which)
{
    switch (which) {
    case 0:
        return Wanted.SetpointVolt;
    case 1:
        return Wanted.SetpointAmp;
    case 2:
        return Wanted.SetpointPow;
    case 3:
        return Wanted.SetpointNegAmp;
    default:
        return Wanted.SetpointNegPow;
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

Triple CurrentSetpoints()
{
    return Triple{Wanted.SetpointVolt, Wanted.SetpointAmp, Wanted.SetpointPow};
}

}   // namespace

FrontManual::FrontManual(QObject *parent, FrontServices &services, const Widgets &widgets, FrontDisplays &displays)
    : QObject(parent), m_services(services), m_ui(widgets), m_displays(displays)
{
    bind();
}

void FrontManual::bind()
{
    const Widgets *ui = &m_ui;
    for (int i = 0; i < 5; ++i) {
        QScrollBar *b = bar(i);
        Toolkit::bindScrollChange(b, [this, i] { BarChange(i); });
        // actionTriggered comes only from the user (keys, mouse, wheel on the
        // bar), with the new position already set and just before the bar
        // takes it as its value, in the same call. An action that does not
        // move the bar (a click at its end) marks nothing: a bar moved by
        // the program right after it is not the user's move.
        connect(b, &QAbstractSlider::actionTriggered, this,
                [this, b](int) { m_userBar = b->sliderPosition() != b->value() ? b : nullptr; });
    }

    Toolkit::bindCheckClick(ui->output, [this] { OutputToggled(); });

    // Keys, wheel and focus of the edits, The filter
    // works on these pointers only (it may see events while the window is
    // being destroyed). The typed characters are filtered as numbers by a
    // filter of each edit's own, which runs after this one: Enter and Alt
    // are seen here first.
    for (int i = 0; i < 5; ++i) {
        m_edits[i] = edit(i);
        m_edits[i]->installEventFilter(new NumericKeyFilter(NumericKeyFilter::Float, m_edits[i]));
        m_edits[i]->installEventFilter(this);
    }

    using Toolkit::bindClick;
    bindClick(ui->singlemeasuremn, [this] { singlemeasuremnClick(); });
    bindClick(ui->animateMN, [this] { animateMNClick(); });
    bindClick(ui->OutputMN, [this] { OutputMNClick(); });
    bindClick(ui->nastprud, [this] { nastprudExecute(); });
    bindClick(ui->nastvolt, [this] { nastvoltExecute(); });
    bindClick(ui->nastwatt, [this] { nastwattExecute(); });
    bindClick(ui->manualmodea, [this] { manualmodeaExecute(); });
    bindClick(ui->nastavnegi, [this] { nastavnegiExecute(); });
    bindClick(ui->nastavnegw, [this] { nastavnegwExecute(); });
}

bool FrontManual::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel && type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    if (type == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int key = k->key();
        for (int i = 0; i < 5; ++i) {
            QLineEdit *e = m_edits[i];
            if (watched != e)
                continue;
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const bool shift = Session.ShiftHeld || (k->modifiers() & Qt::ShiftModifier);
                if (i < 3)
                    Router::guarded([this, i, shift] { SetpointEnter(i, shift); });
                else
                    Router::guarded([this, i] { SinkEnter(i - 3); });
                return true;
            }
            if (k->modifiers() & Qt::AltModifier)
                return true;   // Alt+letter belongs to the keyboard actions, never to the text
            return false;
        }
        return false;
    }

    if (type == QEvent::Wheel) {
        for (int i = 0; i < 3; ++i)
            if (watched == m_edits[i]) {
                const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
                if (dy != 0)
                    Router::guarded([this, i, dy] { Wheel(i, dy); });
                return true;
            }
        return false;
    }

    // Focus in or out.
    for (int i = 0; i < 3; ++i)
        if (watched == m_edits[i])
            m_editTag[i] = type == QEvent::FocusIn ? clDefault : 0;
    return false;
}

QScrollBar *FrontManual::bar(int which) const
{
    const Widgets *ui = &m_ui;
    switch (which) {
    case 0:
        return ui->voltsb;
    case 1:
        return ui->ampssb;
    case 2:
        return ui->wattsb;
    case 3:
        return ui->negampssb;
    default:
        return ui->negwattsb;
    }
}

QLineEdit *FrontManual::edit(int which) const
{
    const Widgets *ui = &m_ui;
    switch (which) {
    case 0:
        return ui->volted;
    case 1:
        return ui->amped;
    case 2:
        return ui->watted;
    case 3:
        return ui->negamped;
    default:
        return ui->negwatted;
    }
}

void FrontManual::FormShowManual()
{
    const Widgets *ui = &m_ui;
    ui->volted->setText(QString::number(Wanted.SetpointVolt, 'f', 2));
    ui->amped->setText(QString::number(Wanted.SetpointAmp, 'f', 2));
    Toolkit::SetPosition(ui->voltsb, BarPosition(Wanted.SetpointVolt * 10.0));
    Toolkit::SetPosition(ui->ampssb, BarPosition(Wanted.SetpointAmp * 10.0));
    Toolkit::SetPosition(ui->wattsb, 1000);
    ui->outpan->setToolTip(ui->output->toolTip());
}

// ---------------------------------------------------------------------------
// Set-point entry
// ---------------------------------------------------------------------------
void FrontManual::SetpointEnter(int which, bool shift)
{
    const Widgets *ui = &m_ui;
    QLineEdit *e = edit(which);
    const std::optional<double> parsed = ParseNumber(e->text());
    if (!parsed) {
        // Not a finite number (text pasted in, "nan", "inf"): nothing is
        // sent, the edit shows the set-point again.
        m_services.SetStatusText(QLatin1Char(' ') + InvalidFloatMessage(e->text()));
        e->setText(QString::number(SetpointOf(which).load(), 'f', EditDecimals(which)));
        return;
    }
    const double value = *parsed;
    if (which > 0 && value < 0) {
        // A negative current or power is a sink set-point.
        if (which == 1)
            Toolkit::SetPosition(ui->negampssb, BarPosition(value * 10.0));
        else
            Toolkit::SetPosition(ui->negwattsb, BarPosition(value));
        Router::sendComm(CC_SEND_NEG_SETPOINTS);
        SetpointOf(which) = bar(which)->value() * BarUnit(which);
        e->setText(QString::number(SetpointOf(which).load(), 'f', EditDecimals(which)));
        ui->tabInfo->setCurrentWidget(ui->Tabmanual);
        return;
    }
    const double maximum = which == 0 ? Unit.MaxVolt.load() : which == 1 ? Unit.MaxAmp.load() : Unit.MaxPow.load();
    SetpointOf(which) = LimitToMax(value, maximum);
    Toolkit::SetPosition(ui->voltsb, BarPosition(Wanted.SetpointVolt * 10.0));
    Toolkit::SetPosition(ui->ampssb, BarPosition(Wanted.SetpointAmp * 10.0));
    Toolkit::SetPosition(ui->wattsb, BarPosition(Wanted.SetpointPow));
    SendSetpoints(!shift);
}

void FrontManual::SinkEnter(int which)
{
    const Widgets *ui = &m_ui;
    QLineEdit *e = edit(3 + which);
    const std::optional<double> parsed = ParseNumber(e->text());
    if (!parsed)
        throw std::runtime_error(InvalidFloatMessage(e->text()).toStdString());   // shown in a message box
    const double value = *parsed;
    const double limited = LimitSink(value, which == 0 ? Unit.NegAmpMax.load() : Unit.NegPowMax.load());
    SetpointOf(3 + which) = limited;
    if (value > 0 || limited != value)
        e->setText(QString::number(limited, 'f', EditDecimals(3 + which)));
    if (which == 0)
        Toolkit::SetPosition(ui->negampssb, BarPosition(Wanted.SetpointNegAmp * 10.0));
    else
        Toolkit::SetPosition(ui->negwattsb, BarPosition(Wanted.SetpointNegPow));
    Router::sendComm(CC_SEND_NEG_SETPOINTS);
}

void FrontManual::Wheel(int which, int delta)
{
    QScrollBar *b = bar(which);
    const qint64 next = qint64(b->value()) + (delta > 0 ? 1 : -1);
    Toolkit::SetPosition(b, int(std::clamp<qint64>(next, b->minimum(), b->maximum())));
    if (!SlowChangeState.active())
        SlowChangeState.directSend(CurrentSetpoints());
    Router::sendComm(CC_SEND_SETPOINTS);
}

// ---------------------------------------------------------------------------
// Bars
// ---------------------------------------------------------------------------
void FrontManual::BarChange(int which)
{
    QScrollBar *b = bar(which);
    // Only a user's move of the bar sends; bars set by the program do not.
    const bool byUser = m_userBar == b;
    if (byUser)
        m_userBar = nullptr;
    if (which <= 2 && !Windows->MainShown)
        return;
    SetpointOf(which) = b->value() * BarUnit(which);
    edit(which)->setText(QString::number(SetpointOf(which).load(), 'f', EditDecimals(which)));
    if (!byUser)
        return;
    if (which <= 2)
        SendSetpoints(false);
    else
        Router::sendComm(CC_SEND_NEG_SETPOINTS);
}

// ---------------------------------------------------------------------------
// Sending the set-points, slowly or at once
// ---------------------------------------------------------------------------
void FrontManual::SendSetpoints(bool slow)
{
    const Widgets *ui = &m_ui;
    if (slow) {
        bool started = false;
        if (ui->animateMN->isChecked() && !SlowChangeState.active())
            started = SlowChangeState.begin(CurrentSetpoints());
        if (SlowChangeState.active()) {
            // The next step waits until the session has taken the previous
            // one from the mailbox; composing it now would replace that step.
            if (!started && Mailbox->HoldsCommand())
                return;
            const Triple t = SlowChangeState.next();
            Wanted.SetpointVolt = t.volt;
            Wanted.SetpointAmp = t.amp;
            Wanted.SetpointPow = t.pow;
            Toolkit::SetPosition(ui->ampssb, BarPosition(Wanted.SetpointAmp * 10.0));
            Toolkit::SetPosition(ui->voltsb, BarPosition(Wanted.SetpointVolt * 10.0));
            Toolkit::SetPosition(ui->wattsb, BarPosition(Wanted.SetpointPow));
            SlowChangeState.finishStep(CurrentSetpoints());
            Windows->SlowChangeActive = SlowChangeState.active();
            Router::sendComm(CC_SEND_SETPOINTS);
            return;
        }
    }
    SlowChangeState.directSend(CurrentSetpoints());
    Windows->SlowChangeActive = SlowChangeState.active();
    Router::sendComm(CC_SEND_SETPOINTS);
}

void FrontManual::animateMNClick()
{
    if (!m_ui.animateMN->isChecked()) {
        SlowChangeState.jumpToEnd();
        SendSetpoints(true);
    }
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------
void FrontManual::SetOutputPanelColour(Colour c)
{
    m_ui.outpan->setColour(c);
}

void FrontManual::OutputToggleOff()
{
    m_ui.output->setChecked(false);   // runs OutputToggled on a change
}

void FrontManual::OutputToggled()
{
    const Widgets *ui = &m_ui;
    const bool on = ui->output->isChecked();
    Wanted.OutputWanted = on;
    m_outputSyncPending = false;   // the user decided
    if (ui->OnOutpuClearStatMN->isChecked()) {
        if (on) {
            Stats->ClearStatsPending = true;
            m_displays.StatPaused = false;
        } else {
            m_displays.StatPaused = true;
        }
        Delay(3);
    }
    const std::int32_t regB = SessionValuesCopy().StatRegB;
    if (on && Settings.OutputCheck)
        Router::sendComm(CC_OUTPUT_CHECK);
    else if (regB & RegBProgramRunning)
        Router::sendComm(CC_OUTPUT_STATE);
    else
        SendSetpoints(false);
    if (Wanted.ProgramRunning && !on)
        Wanted.ProgramRunning = false;
    if (Wanted.MeasureAutoOff)
        Router::postFront(FE_MEASURE_AFTER_OUTPUT, 10);
}

void FrontManual::OutputMNClick()
{
    // The change of state runs OutputToggled once.
    m_ui.output->toggle();
}

void FrontManual::singlemeasuremnClick()
{
    Router::postComm(CC_MEASURE);
}

// ---------------------------------------------------------------------------
// The output state of a newly set-up unit
// ---------------------------------------------------------------------------
void FrontManual::ExpectOutputFromUnit(bool sinkSetpoints)
{
    Wanted.OutputWanted = false;
    {
        const QSignalBlocker block(m_ui.output);
        m_ui.output->setChecked(false);
    }
    m_outputSyncPending = true;
    m_negCountdownPending = sinkSetpoints;
    if (sinkSetpoints && Wanted.MeasureAutoOff) {
        // No automatic poll will tell the state: send the sink set-points now.
        m_negCountdownPending = false;
        Router::postFront(FE_NEG_COUNTDOWN, 5);
    }
}

void FrontManual::AfterPoll(std::int32_t regA)
{
    if (m_outputSyncPending && regA != NotANumberInt) {
        // The register was readable: the unit's output state is the wanted one.
        m_outputSyncPending = false;
        const bool on = regA & RegAOutputOn;
        {
            const QSignalBlocker block(m_ui.output);
            m_ui.output->setChecked(on);
        }
        Wanted.OutputWanted = on;
    }
    if (m_negCountdownPending && !m_outputSyncPending) {
        // The output state is known now: the sink set-points may go out.
        m_negCountdownPending = false;
        Router::postFront(FE_NEG_COUNTDOWN, 5);
    }
}

// ---------------------------------------------------------------------------
// Keyboard actions
// ---------------------------------------------------------------------------
void FrontManual::nastprudExecute()
{
    RunAction('A');
}
void FrontManual::nastvoltExecute()
{
    RunAction('V');
}
void FrontManual::nastwattExecute()
{
    RunAction('W');
}
void FrontManual::manualmodeaExecute()
{
    RunAction('M');
}
void FrontManual::nastavnegiExecute()
{
    RunAction('N');
}
void FrontManual::nastavnegwExecute()
{
    RunAction('E');
}

void FrontManual::RunAction(char key)
{
    const Widgets *ui = &m_ui;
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
