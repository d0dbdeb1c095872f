// The session's set-up: from "Starting ..." to "Running ...".
#include "link/session_thread.h"

#include "core/router.h"
#include "link/block_socket.h"
#include "link/reply_parsers.h"

using namespace SessionParse;

bool TClntTcpTh::Setup()
{
    // Step 2: connect.
    const QString port = QString::number(Comm.PsuPort.load());
    if (!sock_->connectTo(host_, port, 20000, &terminate_)) {
        EndWith(QStringLiteral("Connection error:") + QString::number(sock_->lastError()) + u' ' + sock_->lastErrorText());
        return false;
    }
    PendingLogLine = QStringLiteral("PSU address: ") + sock_->peerAddress() + u':' + QString::number(sock_->peerPort());

    // Step 3.
    Log(QStringLiteral("Connected ..."));
    if (IsLatest())
        Colours.BarColourActive = false;

    bool failed = false;
    try {
        SetupSteps();
    } catch (...) {
        failed = true;
    }
    if (setupEnded_)
        return false;
    if (failed) {
        EndWith(QStringLiteral("Communication not established ..."));
        return false;
    }
    // Step 29.
    if (RxByteCount < 5) {
        EndWith(QStringLiteral("No data received ..."));
        return false;
    }
    return true;
}

void TClntTcpTh::SendPauseReceive(const QString &q, QString &reply)
{
    SendCommand(q);
    Pause(2);
    ReceiveReply(reply);
}

bool TClntTcpTh::SetupInterrupted(bool remoteDone)
{
    // A disconnect asked for during the set-up (or a unit that has gone):
    // before the unit was put into remote mode the session just closes;
    // afterwards it skips to the loop, which ends with the orderly end
    // sequence where the connection still works.
    // A unit that has closed the connection cannot be set up.
    if (ConnectionLost() && !remoteDone) {
        EndWith(QStringLiteral("Communication not established ..."));
        setupEnded_ = true;
        return true;
    }
    if (!terminate_ && !ConnectionLost())
        return false;
    if (!remoteDone) {
        EndWith(QStringLiteral("Disconnect requested ..."));
        setupEnded_ = true;
    }
    return true;
}

void TClntTcpTh::SetupSteps()
{
    QString reply;

    // Step 4.
    if (Settings.ResetOnConnect) {
        SendCommand(QStringLiteral("*rst"));
        Pause(600);
    }

    // Step 5.
    SendCommand(QStringLiteral("*IDN?"));
    if (!WaitReadable(3500)) {
        if (SetupInterrupted(false))
            return;
        return;   // step 29 ends the session ("No data received ...")
    }
    ReceiveReply(reply);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.IdnText = reply; });
    const QString idn = reply;
    Log(QStringLiteral("IDN: ") + reply);

    // Step 6.
    if (!IsMakerOk(idn)) {
        EndWith(QStringLiteral("No Duvav PSU, exiting ..."));
        setupEnded_ = true;
        return;
    }
    if (SetupInterrupted(false))
        return;

    // Step 7.
    model_ = ModelOf(idn);
    Unit.IsP150P300 = false;
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.InterfacesText.clear(); });
    Unit.IsCpModel = model_.isCp;
    Unit.IsPscEth = model_.isPscEth;
    Unit.IsP150P300 = model_.isP150P300;

    // Step 8.
    const QString serial = SerialField(idn);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SerialText = serial; });
    Unit.SerialNo = SerialNumber(serial);

    // Step 9.
    Query(QStringLiteral("*PUD?"), reply);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.PudText = PudTextOf(reply); });
    Log(QStringLiteral("PUD: ") + reply);

    // Step 10: identification colour (one given on the command line is put
    // in place at step 26).
    IdColourRules colourRules;
    colourRules.allowPudColour = Settings.AllowPudColour;
    colourRules.disableBySerial = Settings.DisableColorBySN;
    colourRules.colourGiven = Colours.BarColourGiven;
    colourRules.colourOption = Colours.BarColourOption;
    const IdColour colour = IdentificationColour(reply, Unit.SerialNo, colourRules);
    if (!colourRules.colourGiven)
        ApplyColour(colour);

    // Step 11.
    if (model_.isCp) {
        Router::postComm(CC_ENABLE_CLOCK_ITEMS, 1);
        Query(QStringLiteral("system:warning?"), reply);
        Log(QStringLiteral("Warning: ") + reply);
    }

    // Step 12.
    if (!model_.isPscEth) {
        ReadInterfaceCards();
        ReadMasterSlave();
    } else {
        cards_ = Cards{};
        Unit.DigioSlot = 0;
        Unit.IsoSlot = 0;
        Unit.MsSlot = 0;
        Unit.IsMaster = false;
        Unit.IsSlave = false;
    }
    if (SetupInterrupted(false))
        return;

    // Step 13.
    QString maxVolt, maxAmp, maxPow, negPow, negAmp;
    SendPauseReceive(QStringLiteral("sour:volt:max?"), maxVolt);
    SendPauseReceive(QStringLiteral("sour:curr:max?"), maxAmp);

    if (model_.isCp) {
        // Step 14.
        SendPauseReceive(QStringLiteral("sour:pow:max?"), maxPow);
        SendPauseReceive(QStringLiteral("sour:pow:neg:max?"), negPow);
        SendPauseReceive(QStringLiteral("sour:curr:neg:max?"), negAmp);
        ReadNegativeSink();
        ReadLimits(true);
    } else {
        // Step 15.
        if (!model_.isPscEth)
            ReadPowerSink();
        else
            Unit.SinkState = 0;
        ReadLimits(false);
    }
    const Maxima maxima = WorkingMaxima(model_, maxVolt, maxAmp, maxPow, negPow, negAmp);

    // Step 16.
    Log(MaximaLogLine(maxima));
    if (SetupInterrupted(false))
        return;

    // Step 17.
    const bool slave = Unit.IsSlave;
    if (!slave) {
        // Step 18: remote mode.
        Pause(2);
        SendCommand(QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem"));
        CheckPsuError();
        if (model_.isCp) {
            Pause(2);
            SendCommand(QStringLiteral("syst:rem:cp:status rem"));
            CheckPsuError();
        }
        if (SetupInterrupted(true))
            return;

        // Step 19: the user's initialisation commands.
        for (int i = 0; i < 6; ++i) {
            const QString init = Settings.InitString[static_cast<size_t>(i)];
            if (init.isEmpty())
                continue;
            SendCommand(init);
            Pause(10);
            if (init.toUpper().contains(QLatin1String("*RST")))
                Pause(500);
            ReceiveReply(reply);
            if (!reply.isEmpty())
                Log(reply);
        }

        // Step 20.
        ReadProgramInfo();

        // Step 21: the unit's communication watchdog.
        Pause(2);
        SendCommand(QStringLiteral("SYST:COM:WAT SET,5000"));
        Pause(2);
        SendCommand(QStringLiteral("SYST:COM:WAT?"));
        Pause(5);
        ReceiveReply(reply);
        Log(QStringLiteral("Watchdog: ") + reply);
        if (SetupInterrupted(true))
            return;
    }

    if (SetupInterrupted(!slave))
        return;

    // Steps 23 and 24.
    const UnitMaxima unitMaxima = UnitMaximaOf(maxima);
    Unit.MaxVolt = unitMaxima.maxVolt;
    Unit.MaxAmp = unitMaxima.maxAmp;
    Unit.MaxPow = unitMaxima.maxPow;
    Unit.NegAmpMax = unitMaxima.negAmpMax;
    Unit.NegPowMax = unitMaxima.negPowMax;
    Wanted.SetpointPow = unitMaxima.setpointPow;
    CheckPsuError();

    // Step 25: whatever the windows queued during the set-up is dropped
    // (the mailbox belongs to the GUI thread).
    if (!Router::syncCall([] { Mailbox->Clear(); }))
        syncFailed_ = true;

    // Step 26.
    if (colourRules.colourGiven)
        ApplyColour(colour);

    if (slave) {
        // Step 27.
        Router::postFront(FE_SESSION_READY, 0);
        if (!Session.ShiftHeld) {
            EndWith(QStringLiteral("Ending due Slave ..."));
            setupEnded_ = true;
            return;
        }
    } else {
        // Step 28.
        SetOnline(true);
        Router::postFront(FE_SESSION_READY, 0);
    }
}

void TClntTcpTh::ApplyColour(const SessionParse::IdColour &colour)
{
    if (colour.setColour)
        Colours.BarColour = colour.colour;
    Colours.BarColourActive = colour.active;
}

void TClntTcpTh::ReadInterfaceCards()
{
    QString reply;
    Query(QStringLiteral("system:interface:type all?"), reply, false);
    const QString text = reply + u';';
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.InterfacesText = text; });
    Log(text);
    const Cards c = CardsOf(text);
    cards_ = c;
    Unit.DigioSlot = c.digio;
    Unit.IsoSlot = c.iso;
    Unit.MsSlot = c.ms;
}

void TClntTcpTh::ReadMasterSlave()
{
    Unit.IsMaster = false;
    Unit.IsSlave = false;
    if (cards_.ms == 0)
        return;
    QString state, units, id, error;
    Query(QStringLiteral("SYST:INT:MAS:SET STATE?"), state);
    Query(QStringLiteral("SYST:INT:MAS:STA UNITS?"), units);
    Query(QStringLiteral("SYST:INT:MAS:STA ID?"), id);
    Query(QStringLiteral("SYST:INT:MAS:STA ERROR?"), error);
    const MasterSlave ms = MasterSlaveOf(state, units, id, error);
    Unit.IsSlave = ms.isSlave;
    Unit.IsMaster = ms.isMaster;
    Unit.MsUnits = ms.units;
    Unit.MsId = ms.id;
    Unit.MsError = ms.error;
    Log(ms.logLine);
}

void TClntTcpTh::ReadPowerSink()
{
    Unit.SinkState = 0;
    QString present, enable, rsd, interlock, output;
    Query(QStringLiteral("syst:pow present?"), present, false);
    if (IsYes(present)) {
        Query(QStringLiteral("syst:pow enable?"), enable);
        ReadSinkFlags(rsd, interlock, output);
    }
    const std::int32_t s = PowerSinkStateOf(present, enable, rsd, interlock, output);
    Unit.SinkState = s;
    Log(QStringLiteral("PowerSink: ") + Binary8(s));
}

void TClntTcpTh::ReadNegativeSink()
{
    Unit.SinkState = 0;
    QString rsd, interlock, output;
    ReadSinkFlags(rsd, interlock, output);
    const std::int32_t s = NegativeSinkStateOf(rsd, interlock, output);
    Unit.SinkState = s;
    Log(QStringLiteral("NegativeSink: ") + Binary8(s));
}

// The replies about the sink's shut-down, interlock and output flags.
void TClntTcpTh::ReadSinkFlags(QString &rsd, QString &interlock, QString &output)
{
    Query(QStringLiteral("syst:pow rsd?"), rsd);
    Query(QStringLiteral("syst:pow interlock?"), interlock);
    Query(QStringLiteral("syst:pow output?"), output);
}

void TClntTcpTh::ReadLimits(bool withNegatives)
{
    Unit.LimVoltOn = Unit.LimAmpOn = Unit.LimNegAmpOn = Unit.LimPowOn = Unit.LimNegPowOn = false;
    Unit.LimVolt = Unit.LimAmp = Unit.LimNegAmp = Unit.LimPow = Unit.LimNegPow = 0.0;
    QString volt, amp, negAmp, pow, negPow;
    SendPauseReceive(QStringLiteral("syst:lim:vol?"), volt);
    SendPauseReceive(QStringLiteral("syst:lim:cur?"), amp);
    if (withNegatives)
        SendPauseReceive(QStringLiteral("syst:lim:cur:neg?"), negAmp);
    SendPauseReceive(QStringLiteral("syst:lim:pow?"), pow);
    if (withNegatives)
        SendPauseReceive(QStringLiteral("syst:lim:pow:neg?"), negPow);
    const Limits l = LimitsOf(volt, amp, negAmp, pow, negPow, withNegatives);
    Unit.LimVolt = l.volt.value;
    Unit.LimVoltOn = l.volt.on;
    Unit.LimAmp = l.amp.value;
    Unit.LimAmpOn = l.amp.on;
    Unit.LimNegAmp = l.negAmp.value;
    Unit.LimNegAmpOn = l.negAmp.on;
    Unit.LimPow = l.pow.value;
    Unit.LimPowOn = l.pow.on;
    Unit.LimNegPow = l.negPow.value;
    Unit.LimNegPowOn = l.negPow.on;
}

void TClntTcpTh::ReadProgramInfo()
{
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = 0; });
    QString reply;
    Query(QStringLiteral("prog:cat?"), reply);
    const QString text = reply + u';';
    Log(text);
    const QString catalog = CatalogOf(text);
    Query(QStringLiteral("prog:sel:nam?"), reply);
    WithSessionLock([&](SessionGuardedRecord &locked) {
        locked.SeqName = reply;
        locked.SeqCatalog = catalog;
    });
    Router::postFront(FE_SEQ_CATALOG, 0);
    Query(QStringLiteral("prog:sel:sta?"), reply);
    // The panel shows the state the unit named: unknown (0) when the reply
    // named none.
    const std::int32_t state = StateReadBack(reply);
    Unit.DeviceSeqState = state;
    Router::postFront(FE_SEQ_STATE, state);
}

std::int32_t TClntTcpTh::StateReadBack(QString &reply)
{
    const SessionParse::StateReadBack rb = ReadBack(reply);
    if (rb.hasStep) {
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqStep = rb.step; });
        Router::postFront(FE_SEQ_STEP, rb.step);
    }
    reply = rb.reply;
    if (rb.state != 0)
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = rb.state; });
    return rb.state;
}
