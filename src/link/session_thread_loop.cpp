// The session loop: the mailbox, the poll with its published values, the
// commands of the mailbox and the orderly end.
#include "link/session_thread.h"

#include "core/delay.h"
#include "core/router.h"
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

void TClntTcpTh::loop(const UnitSetup &unit)
{
    PendingLogLine = unit.addressLine;
    const std::int64_t start = TickMs();
    NextSecondTick = start + 1000;
    LastPollTick = start;
    NextMeasEventTick = 0;
    LastGraphTick = 0;
    Pulsating = false;
    DetailLog = false;
    // The poll's line depends on the unit and the blink phase only: made
    // once, not at every poll.
    m_pollLine = PollLine(false, 0, unit.cards.digio, unit.cards.iso, unit.model.isPscEth, unit.model.isP150P300);
    for (int phase = 0; phase < 2; ++phase)
        m_pulsePollLines[phase] = PollLine(true, phase, unit.cards.digio, unit.cards.iso, unit.model.isPscEth,
                                           unit.model.isP150P300);
    // Until the first exchange the outputs wanted now.
    WithSessionLock([this] { m_workDioOutWanted = Wanted.DioOutWanted; });

    while (!m_terminate) {
        // Read before anything the pass looks at: a change notified from
        // here on ends this pass's wait.
        m_passGeneration = SessionWorkGeneration();
        if (passHook)
            passHook();
        // The unit has closed the connection or takes no more data: nothing
        // more can be said to it. The disconnect has been asked for; wait
        // for it.
        if (m_link.connectionLost()) {
            postDisconnect();
            waitForTerminate();
            break;
        }
        // 1. Take the mailbox on the GUI thread, unless nothing was written
        //    since the last take.
        if (!takeWithoutCall() && !Router::syncCall([this] { FetchCommand(); })) {
            m_syncFailed = true;
            break;
        }
        // 2. Program clock.
        const std::int64_t now = TickMs();
        if (now >= NextSecondTick) {
            if (m_workProgramRunning)
                WithSessionLock([](SessionGuardedRecord &locked) { ++locked.SessionWork.RunSeconds; });
            NextSecondTick += 1000;
        }
        // 3. The request.
        switch (Command) {
        case CMD_NONE:
            break;
        case CMD_POLL:
            poll(unit);
            break;
        case CMD_SEND:
            SendCommand(CommandText);
            break;
        case CMD_READ_ALL:
            doReadAll(true);
            break;
        case CMD_SEND_READ:
            SendCommand(CommandText);
            doReadAll(false);
            break;
        case CMD_DETAIL_LOG_ON:
            DetailLog = true;
            break;
        case CMD_DETAIL_LOG_OFF:
            DetailLog = false;
            break;
        case CMD_PULSE_TRAIN:
            doPulseTrain();
            break;
        case CMD_PULSATE_ON:
            Pulsating = true;
            break;
        case CMD_PULSATE_OFF:
            Pulsating = false;
            break;
        case CMD_SEND_CHECKED:
            doSendChecked();
            break;
        case CMD_SEQUENCER:
            doSequencer();
            break;
        case CMD_OUTPUT_CHECK:
            doOutputCheck();
            break;
        case CMD_RESET_ENERGY:
            WithSessionLock([](SessionGuardedRecord &locked) {
                locked.SessionWork.WhPos = locked.SessionWork.WhNeg = locked.SessionWork.AhPos =
                    locked.SessionWork.AhNeg = 0;
            });
            break;
        case CMD_MACRO:
            doMacro();
            break;
        case CMD_READ_CLOCK:
            doReadClock();
            break;
        case CMD_SET_CLOCK:
            doSetClock();
            break;
        case CMD_IDLE:
            // While measuring stays off nothing is due until a request is
            // posted, measuring is switched on (both wake the wait) or the
            // program clock's next second. The idle request taken just as
            // measuring came back on pauses its 5 ms, then polling resumes.
            waitForWork(Wanted.MeasureAutoOff ? int(std::max<std::int64_t>(1, NextSecondTick - TickMs())) : 5);
            break;
        default:
            break;
        }
        // 4. The line kept for the end of the pass.
        if (!PendingLogLine.isEmpty()) {
            const QString line = PendingLogLine;
            PendingLogLine.clear();
            logLine(line);
        }
    }
}

void TClntTcpTh::poll(const UnitSetup &unit)
{
    const std::int64_t now = TickMs();
    const std::int64_t interval = now - LastPollTick;
    if (interval <= Session.PollInterval) {
        // Nothing to do until the poll falls due or the program clock's next
        // second: wait until then, so that the spacing stays the interval and
        // not interval + sleep. Whatever else could end the idle time wakes
        // the wait at once: a request posted, the poll timing or measuring
        // switched (their writes notify), the end.
        const std::int64_t untilDue = std::int64_t(Session.PollInterval) + 1 - interval;
        const std::int64_t untilSecond = NextSecondTick - now;
        waitForWork(int(std::max<std::int64_t>(1, std::min(untilDue, untilSecond))));
        return;
    }
    const bool pscInputs = unit.model.isPscEth && !unit.model.isP150P300;

    // Output pattern with the blink phase.
    std::int32_t dioWanted;
    WithSessionLock([&] { dioWanted = m_workDioOutWanted; });
    m_heldPattern = OutputPattern(now, m_heldPattern, dioWanted, m_workBlinkMask, m_workProgramRunning);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SessionWork.DioPattern = m_heldPattern; });
    const int phase = int((now / 600) % 2);

    // A reply that arrived before the question cannot be its answer: drop
    // it, so that a late or split reply does not shift every later poll.
    m_link.discardWaiting();

    const QString &line = Pulsating ? m_pulsePollLines[phase] : m_pollLine;
    SendCommand(line);
    QString reply;
    QByteArray raw;
    ReceiveReply(reply, &raw);
    if (m_macroAsked && !raw.isEmpty()) {
        // A reply to a macro that came too late for it, or came twice, is
        // ahead of this poll's reply: read it away.
        m_macroAsked = false;
        auto read = [this](int ms) { return m_link.readRaw(ms); };
        reply = ReplyText(
            MacroReplies::PollReplyAfterMacro(raw, int(line.count(u'?')), Comm.RecvTimeout, read, TickMs));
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
        ParsePollReply(reply, unit.cards.digio, unit.cards.iso, pscInputs, work);
        valid = ApplyPollMath(work, interval, Session.CurrentFilter, Session.FilterA, Session.FilterB,
                              Published.PeakPow, m);
        w = work;
    });

    if (DetailLog)
        PendingLogLine = QString::number(m_link.lastSocketError()) + u'\t' + reply + u' ' + F2(w.MeasVolt) + u' '
                         + F2(w.MeasAmp) + u' ' + QString::number(w.DioIn) + QStringLiteral(" 0");
    if (w.MeasVolt == ErrSentinel)
        logLine(QString::number(m_link.lastSocketError()) + QStringLiteral("\tVoltage Error: [") + reply + u']');
    if (w.MeasAmp == ErrSentinel) {
        logLine(QString::number(m_link.lastSocketError()) + QStringLiteral("\tCurrent Error: [") + reply + u']');
        if (w.MeasVolt == ErrSentinel)
            Router::postFront(FE_DECIMAL_SEPARATOR, 0);
    }

    Router::FrontBatch posts;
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
                posts.add(FE_GRAPH_SAMPLE, 0);
            LastGraphTick = now;
        }
    }

    ExchangeValues();
    if (!Session.DisplayBusy)
        posts.add(FE_POLL_DONE, static_cast<qintptr>(interval));
    if (NextMeasEventTick < now) {
        if (interval > 1)
            posts.add(FE_MEASUREMENT, static_cast<qintptr>(interval));
        NextMeasEventTick = now + 190;
    }
    // The poll's messages in their order, with one wake-up of the GUI thread.
    posts.post();
    LastPollTick = now;
}

void TClntTcpTh::ExchangeValues()
{
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.SessionValues = locked.SessionWork;
        m_workProgramRunning = Wanted.ProgramRunning;
        m_workDioOutWanted = Wanted.DioOutWanted;
        m_workBlinkMask = Wanted.BlinkMask;
        if (Unit.IsP150P300 && Wanted.OutputWanted)
            locked.SessionValues.StatRegA |= 0x2000;
    });
}

void TClntTcpTh::doReadAll(bool closingLine)
{
    QString reply;
    do {
        ReceiveReply(reply);
        logLine(QString::number(m_link.lastSocketError()) + u'\t' + reply);
        pause(5);
    } while (m_link.waitReadable(100));
    if (closingLine)
        PendingLogLine = QStringLiteral("read end");
}

void TClntTcpTh::doPulseTrain()
{
    for (int i = 0; i < 52; ++i) {
        SendCommand(i % 2 == 0 ? QStringLiteral("outp 1") : QStringLiteral("outp 0"));
        pause(10);
    }
}

void TClntTcpTh::doSendChecked()
{
    CommandText.replace(QLatin1String(";;"), QLatin1String(";"));
    SendCommand(CommandText);
    CheckPsuError();
}

void TClntTcpTh::doSequencer()
{
    const std::int32_t action = WithSessionLock([](const auto &locked) { return locked.SeqState; });
    switch (action) {
    case 1:
        SendCommand(QStringLiteral("prog:sel:sta stop"));
        pause(20);
        SendCommand(QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem"));
        break;
    case 2:
        SendCommand(QStringLiteral("prog:sel:sta pause"));
        break;
    case 3:
        SendCommand(QStringLiteral("syst:rem:cv:status seq;syst:rem:cc:status seq"));
        pause(20);
        SendCommand(QStringLiteral("prog:sel:sta run"));
        break;
    case 4:
        SendCommand(QStringLiteral("prog:sel:sta continue"));
        break;
    default:
        break;
    }
    pause(20);
    CheckPsuError();
    SendCommand(QStringLiteral("prog:sel:sta?"));
    pause(20);
    QString reply;
    ReceiveReply(reply);
    // What the unit confirms, not the action asked for: a reply that names
    // no state (empty, lost) shows the state as unknown.
    const std::int32_t state = stateReadBack(reply);
    const std::int32_t step = WithSessionLock([](const auto &locked) { return locked.SeqStep; });
    Unit.DeviceSeqState = state;
    logLine(QStringLiteral("SEQ State> ") + reply + u' ' + QString::number(step));
    Router::postFront(FE_SEQ_STATE, state);
}

void TClntTcpTh::doOutputCheck()
{
    Router::postFront(FE_OUTPUT_CHECKING, 0);
    SendCommand(QStringLiteral("sour:volt ") + F3(Settings.CheckSetVolt) + QStringLiteral(";sour:curr ")
                + F3(Settings.CheckSetAmp) + QStringLiteral(";output 1"));
    pause(Settings.CheckDelay);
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
    logLine(r.line);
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

void TClntTcpTh::doMacro()
{
    QString text = WithSessionLock([](const auto &locked) { return locked.MacroCommand; });
    text = MacroReplies::TextToSend(text);
    SendCommand(text);
    // Whatever arrived within this wait, nothing when the connection failed.
    auto read = [this](int ms) { return m_link.readRaw(ms); };
    if (MacroReplies::WantsReply(text)) {
        m_macroAsked = true;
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

void TClntTcpTh::doReadClock()
{
    QString d, t;
    SendCommand(QStringLiteral("syst:dat?"));
    ReceiveReply(d);
    SendCommand(QStringLiteral("syst:tim?"));
    ReceiveReply(t);
    logLine(QStringLiteral("PSU Date: ") + d + QStringLiteral(" Time: ") + t);
}

void TClntTcpTh::doSetClock()
{
    // One reading of the clock for both the date and the time.
    SendCommand(ClockCommand(QDateTime::currentDateTime()));
    Router::postComm(CC_READ_CLOCK, 1);
}

void TClntTcpTh::endSequence(const UnitSetup &unit)
{
    setOnline(false);
    logLine(QStringLiteral("Ending..."));
    // Where the connection still works the unit is left stopped, unwatched
    // and in local control.
    if (!m_link.connectionLost()) {
        if (Settings.StopSequenceAtDisconnect) {
            SendCommand(QStringLiteral("prog:sel:sta stop"));
            pause(5);
        }
        SendCommand(QStringLiteral("SYST:COM:WAT STOP"));
        pause(5);
        if (unit.model.isCp)
            SendCommand(QStringLiteral(
                "output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:rem:cp:status loc;syst:err?"));
        else
            SendCommand(QStringLiteral("output 0;syst:rem:cv:status loc;syst:rem:cc:status loc;syst:err?"));
        QString reply;
        ReceiveReply(reply);
        logLine(QString::number(m_link.lastSocketError()) + u'\t' + reply);
    }
    QThread::yieldCurrentThread();
    pause(5);
    m_link.close();
    Router::postFront(FE_SESSION_ENDED, 0);
}
