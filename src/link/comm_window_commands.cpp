// The communication window's command dispatch, its composers and the
// Adjustment page.
#include "link/comm_window.h"

#include "core/delay.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "link/composers.h"
#include "link/session_thread.h"

#include "ui_psucomf.h"

#include <QElapsedTimer>

namespace {

// Reads the three atomic family flags at call time, in the field order of UnitModel (cp, pscEth,
// p150p300), so each composed line follows the unit as it is known at that moment.
Composers::UnitModel currentModel()
{
    return Composers::UnitModel{Unit.IsCpModel.load(), Unit.IsPscEth.load(), Unit.IsP150P300.load()};
}

// Marks the mailbox writes of the window's own menus and command line.
constexpr int NoSource = -1;

}   // namespace

// ---------------------------------------------------------------------------
// Mailbox
// ---------------------------------------------------------------------------

void Tpsucomf::rememberRequest(int source)
{
    // Records the mailbox contents right after a post, together with the poster's code;
    // pendingFrom later compares the mailbox with this record to tell whether that same request
    // still waits.
    m_lastRequest = Mailbox->PendingCmd;
    m_lastText = Mailbox->PendingCmdText;
    m_lastSource = source;
}

// Posts a request without text; the dispatch passes its own command code as source so that later
// composers can recognise it.
void Tpsucomf::queueRequest(int request, int source)
{
    Mailbox->Post(request);
    rememberRequest(source);
}

void Tpsucomf::queueText(int request, const QString &text, int source, bool logIt)
{
    // Posts first and records after, so the record holds what the mailbox actually stores; the log
    // entry comes last and only when logIt is set.
    Mailbox->Post(request, text);
    rememberRequest(source);
    if (logIt)
        AddLog(QStringLiteral("SEND> ") + text);
}

// True only while the mailbox still holds exactly the recorded request and text, still counts as a
// command, and was posted by one of the given sources. Any later post, or the session taking the
// request, changes the mailbox and makes the first test fail. Example: SendSetpoints records
// CC_SEND_SETPOINTS; if SendNegativeSetpoints runs before the session takes that line,
// pendingFrom({CC_SEND_SETPOINTS}) is true.
bool Tpsucomf::pendingFrom(std::initializer_list<int> sources) const
{
    if (Mailbox->PendingCmd != m_lastRequest || Mailbox->PendingCmdText != m_lastText)
        return false;
    if (!Mailbox->HoldsCommand())
        return false;
    for (int s : sources)
        if (s == m_lastSource)
            return true;
    return false;
}

// Returns true at once when no command waits; otherwise checks every 2 ms until the request or its
// text differs from what it was on entry. The callers in this file ignore the result: on false
// they post anyway, so the waiting request is overwritten, which the timeout log records as
// replaced.
bool Tpsucomf::WaitForCommandTaken(int timeoutMs)
{
    if (!Mailbox->HoldsCommand())
        return true;
    const int request = Mailbox->PendingCmd;
    // Without a running session nobody takes the mailbox, so there is no wait and the result is
    // false.
    if (!sessionRuns())
        return false;
    const QString text = Mailbox->PendingCmdText;
    QElapsedTimer t;
    t.start();
    // The session takes the mailbox inside a call served by this thread's
    // event loop; it resets Mailbox.PendingCmd to poll or idle when it does.
    while (Mailbox->PendingCmd == request && Mailbox->PendingCmdText == text) {
        // The session can end during the wait; that ends the wait at once instead of at the
        // timeout.
        if (!sessionRuns())
            return false;
        if (t.elapsed() >= timeoutMs) {
            // Only the three send requests carry a text worth logging; any other request is logged
            // by its number.
            const bool carriesText = request == CMD_SEND || request == CMD_SEND_READ || request == CMD_SEND_CHECKED;
            AddLog(QStringLiteral("Not taken in time, replaced> ")
                   + (carriesText ? text : QStringLiteral("request ") + QString::number(request)));
            return false;
        }
        Delay(2);
    }
    return true;
}

void Tpsucomf::queueStateLine(const QString &line, int source)
{
    // Outputs, relays and sink options go to any running session, also one
    // that is not online (a slave unit kept with Shift held). Without a
    // session the request would be dropped unseen: say so instead of
    // showing it as sent.
    if (!sessionRuns()) {
        AddLog(QStringLiteral("NOT SENT (no session)> ") + line);
        return;
    }
    // Every state line goes as a checked send, with the caller's code as source.
    queueText(CMD_SEND_CHECKED, line, source);
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void Tpsucomf::WMCommCommand(int code, qintptr lParam)
{
    // Requests posted straight from here use the code itself as their source. lParam carries a
    // payload only for some codes: the session id for CC_DISCONNECT, seconds for CC_CLOCK_SET and
    // an action for the two sequence codes. Unknown codes are ignored.
    switch (code) {
    case CC_MEASURE:
        queueRequest(CMD_POLL, code);
        break;
    case CC_CONNECT:
        connectbClick();
        break;
    case CC_DETAIL_LOG_OFF:
        ui->logingmi->setChecked(false);
        break;
    case CC_DISCONNECT:
        // A session that gives up names itself; one that is no longer the
        // current session has already been asked to end.
        if (lParam != 0 && (CommThread.isNull() || CommThread->sessionId() != static_cast<quint64>(lParam)))
            break;
        disconnectbClick();
        break;
    case CC_FAST_MODE_ON:
        ui->fastmodecb->setChecked(true);
        Session.PollInterval = 7;
        Session.IdleSleep = 4;
        break;
    case CC_MACRO:
        queueRequest(CMD_MACRO, code);
        break;
    case CC_FAST_MODE_TOGGLE:
        fastmodecbClick();
        break;
    case CC_CLOCK_RESET:
        // RunSeconds is written only under the session lock: zeroed here, set to lParam for
        // CC_CLOCK_SET.
        WithSessionLock([](SessionGuardedRecord &locked) { locked.SessionWork.RunSeconds = 0; });
        break;
    case CC_CLOCK_SET: {
        // lParam is cut to 32 bits.
        const auto seconds = static_cast<std::int32_t>(lParam);
        WithSessionLock([seconds](SessionGuardedRecord &locked) { locked.SessionWork.RunSeconds = seconds; });
        break;
    }
    case CC_SEND_SETPOINTS:
        SendSetpoints();
        break;
    case CC_SEND_DIGITAL_OUTPUTS:
        SendDigitalOutputs();
        break;
    case CC_RESEND:
        // Re-posts the checked send with no new text and this code as source.
        queueRequest(CMD_SEND_CHECKED, code);
        break;
    case CC_SEND_RELAYS:
        SendIsoRelays();
        break;
    case CC_SEND_SINK:
        SendPowerSinkSettings();
        break;
    case CC_SELECT_SEQUENCE:
        SelectProgram(lParam);
        break;
    case CC_SEQUENCER:
        SetSequenceState(lParam);
        break;
    case CC_OUTPUT_STATE:
        // The output line goes as a plain send, not a checked one.
        queueText(CMD_SEND, Composers::OutputStateLine(Wanted.OutputWanted), code);
        break;
    case CC_SEND_NEG_SETPOINTS:
        SendNegativeSetpoints();
        break;
    case CC_TRIGGER:
        // logIt is false because the next line logs the trigger under its own label, with the
        // mailbox's text appended.
        queueText(CMD_SEND, QString::fromLatin1(Composers::TriggerLine), code, false);
        AddLog(QStringLiteral("SEQ Trigger:Immediate") + Mailbox->PendingCmdText);
        break;
    case CC_OUTPUT_CHECK:
        queueRequest(CMD_OUTPUT_CHECK, code);
        break;
    case CC_RESET_ENERGY:
        queueRequest(CMD_RESET_ENERGY, code);
        break;
    case CC_ENABLE_CLOCK_ITEMS:
        ui->readdatemn->setEnabled(true);
        ui->setdatemn->setEnabled(true);
        break;
    case CC_READ_CLOCK:
        queueRequest(CMD_READ_CLOCK, code);
        break;
    case CC_SET_CLOCK:
        queueRequest(CMD_SET_CLOCK, code);
        break;
    case CC_OUTPUT_OK_ACK:
        Router::postFront(FE_LABEL_CHAIN_LAST, 0);
        break;
    case CC_FLUSH_LOG:
        // Moves the shared log buffer into the window's log and empties it, so each entry is shown
        // once.
        AddLog(*Comm.LogBuffer);
        Comm.LogBuffer->clear();
        break;
    case CC_WEB_STATUS:
        StartWebStatus();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Composers
// ---------------------------------------------------------------------------

void Tpsucomf::SendSetpoints()
{
    // Nothing is composed while the session is not online; the set-points are dropped, not
    // deferred.
    if (!Unit.SessionOnline)
        return;
    // A sink line composed just before (a negative program step) must reach
    // the unit before this line replaces it.
    if (pendingFrom({CC_SEND_NEG_SETPOINTS}))
        WaitForCommandTaken();
    // The source code lets SendNegativeSetpoints and SetSequenceState recognise this line while it
    // still waits.
    queueText(CMD_SEND_CHECKED,
              Composers::SetpointsLine(currentModel(), Wanted.SetpointVolt, Wanted.SetpointAmp, Wanted.SetpointPow,
                                       Wanted.OutputWanted),
              CC_SEND_SETPOINTS);
    if (Wanted.MeasureAutoOff)
        Router::postFront(FE_MEASURE_AFTER_OUTPUT, 1);
}

void Tpsucomf::SendNegativeSetpoints()
{
    // Sink set-points exist only on "-CP-" units; other units get nothing.
    if (!Unit.SessionOnline || !Unit.IsCpModel)
        return;
    // A set-point line that waits must reach the unit before this sink line
    // replaces it: a program step sends its sink line on every tick, and the
    // set-points of the step that has just become active would otherwise
    // never arrive. A sink line that waits is replaced (the newer values win).
    if (pendingFrom({CC_SEND_SETPOINTS}))
        WaitForCommandTaken();
    queueText(CMD_SEND_CHECKED,
              Composers::NegativeSetpointsLine(Wanted.SetpointNegAmp, Wanted.SetpointNegPow, Wanted.OutputWanted),
              CC_SEND_NEG_SETPOINTS);
}

void Tpsucomf::SendDigitalOutputs()
{
    // Read once, so the line and the session thread get the same value even if Wanted.DioOutWanted
    // changes in between.
    const std::int32_t wanted = Wanted.DioOutWanted;
    queueStateLine(Composers::DigitalOutputsLine(Unit.IsPscEth, Unit.DigioSlot, wanted), CC_SEND_DIGITAL_OUTPUTS);
    // Hands the session thread the value just composed whenever a thread object exists, also when
    // queueStateLine logged the line as not sent.
    if (CommThread)
        CommThread->takeDioOutWanted(wanted);
}

void Tpsucomf::SendIsoRelays()
{
    queueStateLine(Composers::IsoRelaysLine(Unit.IsoSlot, Wanted.IsoRelays), CC_SEND_RELAYS);
}

void Tpsucomf::SendPowerSinkSettings()
{
    queueStateLine(Composers::PowerSinkLine(Unit.IsCpModel, Wanted.SinkSettings), CC_SEND_SINK);
}

void Tpsucomf::SelectProgram(qintptr action)
{
    // Only action 1 sends the selection; any other value does nothing.
    if (action != 1)
        return;
    // The program name is copied out under the session lock.
    const QString name = WithSessionLock([](const auto &locked) { return locked.SeqName; });
    queueText(CMD_SEND, Composers::SelectProgramLine(name), CC_SELECT_SEQUENCE);
}

void Tpsucomf::SetSequenceState(qintptr action)
{
    // The output line composed just before (output off ahead of a program
    // start) must reach the unit before the program action replaces it.
    if (pendingFrom({CC_OUTPUT_STATE, CC_SEND_SETPOINTS}))
        WaitForCommandTaken();
    // SeqState is written before the request is posted, so it is in place whenever the session
    // takes the request.
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = static_cast<std::int32_t>(action); });
    queueRequest(CMD_SEQUENCER, CC_SEQUENCER);
}

WebStatusReader &Tpsucomf::WebReader()
{
    // Built once on first use and kept; the hooks route log lines to this window and results into
    // the shared Web record.
    if (!m_webReader) {
        WebStatusReader::Hooks hooks;
        hooks.log = [this](const QString &line) { AddLog(line); };
        // Runs on this window's thread: the three results change together,
        // before the main window hears of them.
        hooks.publish = [](const WebStatus::Result &r) {
            Web.WebStatusText = r.text;
            // A result without indicators leaves the previous ones in place.
            if (r.indicators)
                Web.WebIndicators = *r.indicators;
            Web.WebError = r.error;
            Router::postFront(FE_WEB_STATUS, 0);
        };
        // The reader gets a pointer to the shared poll counter, not its value.
        m_webReader = std::make_unique<WebStatusReader>(std::move(hooks), &Web.WebPollTicks);
    }
    return *m_webReader;
}

void Tpsucomf::StartWebStatus()
{
    // Uses the host text, web port and PSC-ETH flag as they are at this moment.
    WebReader().start(HostText(), Settings.WebPort, Unit.IsPscEth);
}

void Tpsucomf::ReleaseWebStatusSocket()
{
    // Nothing to release when no reader has been built yet.
    if (m_webReader)
        m_webReader->releaseSocket();
}

// ---------------------------------------------------------------------------
// Adjustment page
// ---------------------------------------------------------------------------

void Tpsucomf::wireAdjustment()
{
    // The window filters these two edits' events itself.
    ui->saveveryed->installEventFilter(this);
    ui->AddGraphDelay->installEventFilter(this);

    // Each edit gets its own float key filter, created with the edit as argument.
    for (QLineEdit *e : {ui->checkdelayLE, ui->CheckVoltLE, ui->CheckAmpLE})
        e->installEventFilter(new NumericKeyFilter(NumericKeyFilter::Float, e));
    for (QLineEdit *e : {ui->oc_rmine, ui->oc_rmaxe, ui->oc_pmine, ui->oc_pmaxe, ui->oc_vmine, ui->oc_vmaxe,
                         ui->oc_amine, ui->oc_amaxe}) {
        e->installEventFilter(new NumericKeyFilter(NumericKeyFilter::Float, e));
        // The "limitEdit" property tags the eight limit edits for the window's event filter;
        // limitEditExit maps an edit back to its setting.
        e->setProperty("limitEdit", true);
        e->installEventFilter(this);
    }

    // Each box writes its atomic flag on every toggle, with the window as the connection's
    // context, so the settings follow the boxes without a save step and the connections end with
    // the window.
    auto bind = [this](QCheckBox *box, std::atomic<bool> *flag) {
        connect(box, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
    };
    bind(ui->OutputCheckCB, &Settings.OutputCheck);
    bind(ui->oc_rescb, &Settings.CheckResOn);
    bind(ui->oc_powcb, &Settings.CheckPowOn);
    bind(ui->oc_voltcb, &Settings.CheckVoltOn);
    bind(ui->oc_ampcb, &Settings.CheckAmpOn);
}

void Tpsucomf::saveveryedEnter()
{
    const QString text = ui->saveveryed->text();
    // Any '-' anywhere disables saving: "-5" and "1-2" both give -1 and the text "Disabled", which
    // FormShow also shows for any negative value.
    if (text.contains(QLatin1Char('-'))) {
        Settings.SaveMeasEvery = -1;
        ui->saveveryed->setText(QStringLiteral("Disabled"));
        return;
    }
    // Otherwise the parsed seconds are stored and shown again in the short format, so the edit
    // shows what was stored.
    const std::int32_t seconds = ParseDuration(text);
    Settings.SaveMeasEvery = seconds;
    ui->saveveryed->setText(FormatDurationShort(seconds));
}

void Tpsucomf::AddGraphDelayEnter()
{
    // Empty text gives the fallback 8 and a number below 5 gives 5; the edit then shows the stored
    // value with " ms".
    const int ms = Composers::GraphSpacingFromText(ui->AddGraphDelay->text());
    Session.GraphAddEvery = ms;
    ui->AddGraphDelay->setText(QString::number(ms) + QStringLiteral(" ms"));
}

void Tpsucomf::limitEditExit(QLineEdit *edit)
{
    // Text that is not a finite number becomes 0, so "abc" stores 0 and shows "0.00".
    const double value = Composers::LimitFromText(edit->text());
    const std::pair<QLineEdit *, std::atomic<double> *> bound[] = {
        {ui->oc_rmine, &Settings.ResMin}, {ui->oc_rmaxe, &Settings.ResMax},  {ui->oc_pmine, &Settings.PowMin},
        {ui->oc_pmaxe, &Settings.PowMax}, {ui->oc_vmine, &Settings.VoltMin}, {ui->oc_vmaxe, &Settings.VoltMax},
        {ui->oc_amine, &Settings.AmpMin}, {ui->oc_amaxe, &Settings.AmpMax},
    };
    // The edit is found by pointer in the table; an edit not in it stores nothing but is still
    // reformatted.
    for (const auto &[e, var] : bound) {
        if (e == edit)
            *var = value;
    }
    edit->setText(QString::number(value, 'f', 2));
}

void Tpsucomf::FormShow()
{
    // A negative interval shows as "Disabled", matching saveveryedEnter.
    ui->saveveryed->setText(Settings.SaveMeasEvery < 0 ? QStringLiteral("Disabled")
                                                       : FormatDurationShort(Settings.SaveMeasEvery));
    ui->AddGraphDelay->setText(QString::number(Session.GraphAddEvery.load()) + QStringLiteral(" ms"));
    ui->checkdelayLE->setText(QString::number(Settings.CheckDelay.load()));
    auto two = [](double v) { return QString::number(v, 'f', 2); };
    ui->CheckVoltLE->setText(two(Settings.CheckSetVolt));
    ui->CheckAmpLE->setText(two(Settings.CheckSetAmp));
    ui->oc_rmine->setText(two(Settings.ResMin));
    ui->oc_rmaxe->setText(two(Settings.ResMax));
    ui->oc_pmine->setText(two(Settings.PowMin));
    ui->oc_pmaxe->setText(two(Settings.PowMax));
    ui->oc_vmine->setText(two(Settings.VoltMin));
    ui->oc_vmaxe->setText(two(Settings.VoltMax));
    ui->oc_amine->setText(two(Settings.AmpMin));
    ui->oc_amaxe->setText(two(Settings.AmpMax));
    // setChecked emits toggled only on a change, and the bound handler then writes back the same
    // value the box was set from.
    ui->OutputCheckCB->setChecked(Settings.OutputCheck);
    ui->oc_rescb->setChecked(Settings.CheckResOn);
    ui->oc_powcb->setChecked(Settings.CheckPowOn);
    ui->oc_voltcb->setChecked(Settings.CheckVoltOn);
    ui->oc_ampcb->setChecked(Settings.CheckAmpOn);
    // This method only enables SetTS; it never disables it.
    if (Session.ShiftHeld)
        ui->SetTS->setEnabled(true);
    ui->compc->setCurrentWidget(ui->commTS);
}
