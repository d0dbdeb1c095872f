// The session loop: the mailbox, the poll with its published values, the
// commands of the mailbox and the orderly end.
#include "link/session_thread.h"

#include "core/delay.h"
#include "core/router.h"
#include "link/block_socket.h"
#include "link/macro_replies.h"
#include "link/reply_parsers.h"

#include <QDateTime>
#include <algorithm>

using namespace SessionParse;

namespace {
std::function<void()> passHook;
}

void TClntTcpTh::setPassHookForTests(std::function<void()> hook)
{
    passHook = std::move(hook);
}

void TClntTcpTh::Loop()
{
    const std::int64_t start = TickMs();
    NextSecondTick = start + 1000;
    LastPollTick = start;
    NextMeasEventTick = 0;
    LastGraphTick = 0;
    Pulsating = false;
    DetailLog = false;
    // Until the first exchange the outputs wanted now.
    WithSessionLock([this] { workDioOutWanted_ = Wanted.DioOutWanted; });

    while (!terminate_) {
        if (passHook)
            passHook();
        // The unit has closed the connection or takes no more data: nothing
        // more can be said to it. The disconnect has been asked for; wait
        // for it.
        if (ConnectionLost()) {
            PostDisconnect();
            WaitForTerminate();
            break;
        }
        // 1. Take the mailbox on the GUI thread, unless nothing was written
        //    since the last take.
        if (!TakeWithoutCall() && !Router::syncCall([this] { FetchCommand(); })) {
            syncFailed_ = true;
            break;
        }
        // 2. Program clock.
        const std::int64_t now = TickMs();
        if (now >= NextSecondTick) {
            if (wProgramRunning_)
                WithSessionLock([](SessionGuardedRecord &locked) { ++locked.SessionWork.RunSeconds; });
            NextSecondTick += 1000;
        }
        // 3. The request.
        switch (Command) {
        case CMD_NONE:
            break;
        case CMD_POLL:
            Poll();
            break;
        case CMD_SEND:
            SendCommand(CommandText);
            break;
        case CMD_READ_ALL:
            DoReadAll(true);
            break;
        case CMD_SEND_READ:
            SendCommand(CommandText);
            DoReadAll(false);
            break;
        case CMD_DETAIL_LOG_ON:
            DetailLog = true;
            break;
        case CMD_DETAIL_LOG_OFF:
            DetailLog = false;
            break;
        case CMD_PULSE_TRAIN:
            DoPulseTrain();
            break;
        case CMD_PULSATE_ON:
            Pulsating = true;
            break;
        case CMD_PULSATE_OFF:
            Pulsating = false;
            break;
        case CMD_SEND_CHECKED:
            DoSendChecked();
            break;
        case CMD_SEQUENCER:
            DoSequencer();
            break;
        case CMD_OUTPUT_CHECK:
            DoOutputCheck();
            break;
        case CMD_RESET_ENERGY:
            WithSessionLock([](SessionGuardedRecord &locked) {
                locked.SessionWork.WhPos = locked.SessionWork.WhNeg = locked.SessionWork.AhPos = locked.SessionWork.AhNeg = 0;
            });
            break;
        case CMD_MACRO:
            DoMacro();
            break;
        case CMD_READ_CLOCK:
            DoReadClock();
            break;
        case CMD_SET_CLOCK:
            DoSetClock();
            break;
        case CMD_IDLE:
            Pause(5);
            break;
        default:
            break;
        }
        // 4. The line kept for the end of the pass.
        if (!PendingLogLine.isEmpty()) {
            const QString line = PendingLogLine;
            PendingLogLine.clear();
            Log(line);
        }
    }
}

void TClntTcpTh::Poll()
{
    const std::int64_t now = TickMs();
    const std::int64_t interval = now - LastPollTick;
    if (interval <= Session.PollInterval) {
        // Sleep the idle time, but not past the moment the poll falls due,
        // so that the spacing stays the interval and not interval + sleep.
        const std::int64_t untilDue = std::int64_t(Session.PollInterval) + 1 - interval;
        Pause(int(std::max<std::int64_t>(1, std::min<std::int64_t>(Session.IdleSleep, untilDue))));
        return;
    }
    const bool pscInputs = model_.isPscEth && !model_.isP150P300;

    // Output pattern with the blink phase.
    std::int32_t dioWanted;
    WithSessionLock([&] { dioWanted = workDioOutWanted_; });
    heldPattern_ = OutputPattern(now, heldPattern_, dioWanted, wBlinkMask_, wProgramRunning_);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionWork.DioPattern = heldPattern_; });
    const int phase = int((now / 600) % 2);

    // A reply that arrived before the question cannot be its answer: drop
    // it, so that a late or split reply does not shift every later poll.
    if (sock_->canRead(0))
        sock_->recvPacket(0);

    const QString line = PollLine(Pulsating, phase, cards_.digio, cards_.iso, model_.isPscEth, model_.isP150P300);
    SendCommand(line);
    QString reply;
    QByteArray raw;
    ReceiveReply(reply, &raw);
    if (macroAsked_ && !raw.isEmpty()) {
        // A reply to a macro that came too late for it, or came twice, is
        // ahead of this poll's reply: read it away.
        macroAsked_ = false;
        auto read = [this](int ms) { return sock_ ? sock_->recvPacket(ms) : QByteArray(); };
        reply = ReplyText(MacroReplies::PollReplyAfterMacro(raw, int(line.count(u'?')), Comm.RecvTimeout, read, TickMs));
    }
    if (reply.isEmpty())
        return;   // polled again on the next pass

    // The working copy is shared with the clock writers on the GUI thread and
    // with a session that is still ending: it is worked on under the lock,
    // and the rest of the pass uses a copy. Energies, filter, power,
    // resistance, peak power and the graph point come only from valid
    // readings.
    SessionValuesRec w;
    PollMath m;
    bool valid;
    WithSessionLock([&](SessionGuardedRecord &locked) {
        SessionValuesRec &work = locked.SessionWork;
        ParsePollReply(reply, cards_.digio, cards_.iso, pscInputs, work);
        valid = ApplyPollMath(work, interval, Session.CurrentFilter, Session.FilterA, Session.FilterB, Published.PeakPow, m);
        w = work;
    });

    if (DetailLog)
        PendingLogLine = QString::number(LastSocketError) + u'\t' + reply + u' ' + F2(w.MeasVolt) + u' ' +
                         F2(w.MeasAmp) + u' ' + QString::number(w.DioIn) + QStringLiteral(" 0");
    if (w.MeasVolt == ErrSentinel)
        Log(QString::number(LastSocketError) + QStringLiteral("\tVoltage Error: [") + reply + u']');
    if (w.MeasAmp == ErrSentinel) {
        Log(QString::number(LastSocketError) + QStringLiteral("\tCurrent Error: [") + reply + u']');
        if (w.MeasVolt == ErrSentinel)
            Router::postFront(FE_DECIMAL_SEPARATOR, 0);
    }

    if (valid) {
        MeasPow = m.pow;
        MeasRes = m.res;
        Published.AbsPow = m.absPow;
        Published.PeakPow = m.peakPow;
        if (!Graph.GraphPaused && now - LastGraphTick >= Session.GraphAddEvery) {
            GraphPoint p;
            p.Time = NowDateTime();
            p.Volt = w.MeasVolt;
            p.Amp = m.current;
            p.Pow = m.pow;
            p.Res = m.res;
            GraphHistoryPush(p);
            if (!Graph.GraphDrawing)
                Router::postFront(FE_GRAPH_SAMPLE, 0);
            LastGraphTick = now;
        }
    }

    ExchangeValues();
    if (!Session.DisplayBusy)
        Router::postFront(FE_POLL_DONE, static_cast<qintptr>(interval));
    if (NextMeasEventTick < now) {
        if (interval > 1)
            Router::postFront(FE_MEASUREMENT, static_cast<qintptr>(interval));
        NextMeasEventTick = now + 190;
    }
    LastPollTick = now;
}

void TClntTcpTh::ExchangeValues()
{
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.SessionValues = locked.SessionWork;
        wProgramRunning_ = Wanted.ProgramRunning;
        workDioOutWanted_ = Wanted.DioOutWanted;
        wBlinkMask_ = Wanted.BlinkMask;
        if (Unit.IsP150P300 && Wanted.OutputWanted)
            locked.SessionValues.StatRegA |= 0x2000;
    });
}

void TClntTcpTh::DoReadAll(bool closingLine)
{
    QString reply;
    do {
        ReceiveReply(reply);
        Log(QString::number(LastSocketError) + u'\t' + reply);
        Pause(5);
    } while (WaitReadable(100));
    if (closingLine)
        PendingLogLine = QStringLiteral("read end");
}

void TClntTcpTh::DoPulseTrain()
{
    for (int i = 0; i < 52; ++i) {
        SendCommand(i % 2 == 0 ? QStringLiteral("outp 1") : QStringLiteral("outp 0"));
        Pause(10);
    }
}

void TClntTcpTh::DoSendChecked()
{
    CommandText.replace(QLatin1String(";;"), QLatin1String(";"));
    SendCommand(CommandText);
    CheckPsuError();
}

void TClntTcpTh::DoSequencer()
{
    const std::int32_t action = WithSessionLock([](const auto &locked) { return locked.SeqState; });
    switch (action) {
    case 1:
        SendCommand(QStringLiteral("prog:sel:sta stop"));
        Pause(20);
        SendCommand(QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem"));
        break;
    case 2:
        SendCommand(QStringLiteral("prog:sel:sta pause"));
        break;
    case 3:
        SendCommand(QStringLiteral("syst:rem:cv:status seq;syst:rem:cc:status seq"));
        Pause(20);
        SendCommand(QStringLiteral("prog:sel:sta run"));
        break;
    case 4:
        SendCommand(QStringLiteral("prog:sel:sta continue"));
        break;
    default:
        break;
    }
    Pause(20);
    CheckPsuError();
    SendCommand(QStringLiteral("prog:sel:sta?"));
    Pause(20);
    QString reply;
    ReceiveReply(reply);
    // What the unit confirms, not the action asked for: a reply that names
    // no state (empty, lost) shows the state as unknown.
    const std::int32_t state = StateReadBack(reply);
    const std::int32_t step = WithSessionLock([](const auto &locked) { return locked.SeqStep; });
    Unit.DeviceSeqState = state;
    Log(QStringLiteral("SEQ State> ") + reply + u' ' + QString::number(step));
    Router::postFront(FE_SEQ_STATE, state);
}

void TClntTcpTh::DoOutputCheck()
{
    Router::postFront(FE_OUTPUT_CHECKING, 0);
    SendCommand(QStringLiteral("sour:volt ") + F3(Settings.CheckSetVolt) + QStringLiteral(";sour:curr ") + F3(Settings.CheckSetAmp) +
                QStringLiteral(";output 1"));
    Pause(Settings.CheckDelay);
    SendCommand(QStringLiteral("meas:volt?;meas:curr?;output 0"));
    QString reply;
    ReceiveReply(reply);
    CheckBounds b;
    b.resOn = Settings.CheckResOn;
    b.powOn = Settings.CheckPowOn;
    b.voltOn = Settings.CheckVoltOn;
    b.ampOn = Settings.CheckAmpOn;
    b.resMin = Settings.ResMin;
    b.resMax = Settings.ResMax;
    b.powMin = Settings.PowMin;
    b.powMax = Settings.PowMax;
    b.voltMin = Settings.VoltMin;
    b.voltMax = Settings.VoltMax;
    b.ampMin = Settings.AmpMin;
    b.ampMax = Settings.AmpMax;
    const CheckResult r = SessionParse::OutputCheck(reply, MeasRes, b);
    std::int32_t statRegB;
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.SessionWork.MeasVolt = r.v;
        locked.SessionWork.MeasAmp = r.a;
        statRegB = locked.SessionWork.StatRegB;
    });
    MeasPow = r.p;
    MeasRes = r.r;
    Log(r.line);
    if (r.failures == 0) {
        Router::postFront(FE_OUTPUT_OK, 0);
        if (statRegB & 0x08)
            Router::postComm(CC_OUTPUT_STATE, 0);
        else
            Router::postComm(CC_SEND_SETPOINTS, 0);
    } else {
        Router::postFront(FE_OUTPUT_LIMIT, 0);
    }
}

void TClntTcpTh::DoMacro()
{
    QString text = WithSessionLock([](const auto &locked) { return locked.MacroCommand; });
    text = MacroReplies::TextToSend(text);
    SendCommand(text);
    // Whatever arrived within this wait, nothing when the connection failed.
    auto read = [this](int ms) { return sock_ ? sock_->recvPacket(ms) : QByteArray(); };
    if (MacroReplies::WantsReply(text)) {
        macroAsked_ = true;
        // The first reply as every reply is read (its time-out and errors
        // shown), then the further reply lines the macro's queries ask for.
        QString reply;
        QByteArray bytes;
        ReceiveReply(reply, &bytes);
        const int missing = MacroReplies::ExpectedReplyLines(text) - MacroReplies::ReplyLinesIn(bytes);
        if (!bytes.isEmpty() && missing > 0) {
            bytes += MacroReplies::ReadReplies(missing, Comm.RecvTimeout, read, TickMs);
            reply = ReplyText(bytes);
        }
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.MacroReply = reply; });
        Router::postFront(FE_MACRO_REPLY, 1);
    } else {
        Router::postFront(FE_MACRO_DONE, 1);
    }
    // A reply the macro caused but did not wait for would be taken for the
    // next poll's answer.
    MacroReplies::DrainLeftovers(read);
}

void TClntTcpTh::DoReadClock()
{
    QString d, t;
    SendCommand(QStringLiteral("syst:dat?"));
    ReceiveReply(d);
    SendCommand(QStringLiteral("syst:tim?"));
    ReceiveReply(t);
    Log(QStringLiteral("PSU Date: ") + d + QStringLiteral(" Time: ") + t);
}

void TClntTcpTh::DoSetClock()
{
    // One reading of the clock for both the date and the time.
    SendCommand(ClockCommand(QDateTime::currentDateTime()));
    Router::postComm(CC_READ_CLOCK, 1);
}

void TClntTcpTh::EndSequence()
{
    SetOnline(false);
    Log(QStringLiteral("Ending..."));
    // Where the connection still works the unit is left stopped, unwatched
    // and in local control.
    if (!ConnectionLost()) {
        if (Settings.StopSequenceAtDisconnect) {
            SendCommand(QStringLiteral("prog:sel:sta stop"));
            Pause(5);
        }
        SendCommand(QStringLiteral("SYST:COM:WAT STOP"));
        Pause(5);
        if (model_.isCp)
            SendCommand(QStringLiteral("output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:rem:cp:status loc;syst:err?"));
        else
            SendCommand(QStringLiteral("output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"));
        QString reply;
        ReceiveReply(reply);
        Log(QString::number(LastSocketError) + u'\t' + reply);
    }
    QThread::yieldCurrentThread();
    Pause(5);
    sock_.reset();
    Router::postFront(FE_SESSION_ENDED, 0);
}
