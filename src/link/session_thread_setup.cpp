// The session's set-up: from "Starting ..." to "Running ...".
#include "link/session_thread.h"

#include "core/colours.h"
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
    if (sock_ && sock_->peerClosed() && !remoteDone) {
        EndWith(QStringLiteral("Communication not established ..."));
        setupEnded_ = true;
        return true;
    }
    if (!terminate_ && !(sock_ && sock_->peerClosed()))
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
    {
        QMutexLocker lock(&SessionLock);
        Unit.IdnText = reply;
    }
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
    Unit.InterfacesText.clear();
    Unit.IsCpModel = model_.isCp;
    Unit.IsPscEth = model_.isPscEth;
    Unit.IsP150P300 = model_.isP150P300;

    // Step 8.
    const QString serial = SerialField(idn);
    {
        QMutexLocker lock(&SessionLock);
        Unit.SerialText = serial;
    }
    Unit.SerialNo = SerialNumber(serial);

    // Step 9.
    Query(QStringLiteral("*PUD?"), reply);
    {
        QMutexLocker lock(&SessionLock);
        Unit.PudText = PudTextOf(reply);
    }
    Log(QStringLiteral("PUD: ") + reply);

    // Step 10: identification colour.
    bool hasMarker = false;
    const QString word = PudColourWord(reply, &hasMarker);
    if (Settings.AllowPudColour && !Colours.BarColourGiven && hasMarker) {
        Colours.BarColour = ColorByName(word);
        Colours.BarColourActive = Colours.BarColour.load() != clDefault;
    }
    if (!Settings.DisableColorBySN && !Colours.BarColourGiven && !Colours.BarColourActive && Unit.SerialNo > 1) {
        Colours.BarColour = ColorBySerial(Unit.SerialNo);
        Colours.BarColourActive = true;
    }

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
        Unit.DigioSlot = 0;
        Unit.IsoSlot = 0;
        Unit.MsSlot = 0;
        Unit.IsMaster = false;
        Unit.IsSlave = false;
    }
    cards_ = {Unit.DigioSlot.load(), Unit.IsoSlot.load(), Unit.MsSlot.load()};
    if (SetupInterrupted(false))
        return;

    // Step 13.
    SendPauseReceive(QStringLiteral("sour:volt:max?"), reply);
    wMaxVolt = ToNumber(reply).value_or(1.0);
    SendPauseReceive(QStringLiteral("sour:curr:max?"), reply);
    wMaxAmp = ToNumber(reply).value_or(1.0);

    if (model_.isCp) {
        // Step 14.
        SendPauseReceive(QStringLiteral("sour:pow:max?"), reply);
        wMaxPow = ToNumber(reply).value_or(0.0);
        SendPauseReceive(QStringLiteral("sour:pow:neg:max?"), reply);
        wNegPow = ToNumber(reply).value_or(0.0);
        SendPauseReceive(QStringLiteral("sour:curr:neg:max?"), reply);
        wNegAmp = ToNumber(reply).value_or(0.0);
        ReadNegativeSink();
        ReadLimits(true);
    } else {
        // Step 15.
        if (!model_.isPscEth)
            ReadPowerSink();
        else
            Unit.SinkState = 0;
        ReadLimits(false);
        wNegAmp = 0;
        wNegPow = 0;
        wMaxPow = MaxPowerRule(model_.isPscEth, model_.isP150P300, wMaxVolt, wMaxAmp);
    }

    // Step 16.
    Log(QStringLiteral("Max volt:") + F2(wMaxVolt) + QStringLiteral(" Max_Amp:") + F2(wMaxAmp) +
        QStringLiteral(" Neg_Amp:") + F2(wNegAmp) + QStringLiteral(" Max_Pow:") + F2(wMaxPow) +
        QStringLiteral(" Neg_Pow:") + F2(wNegPow));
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

    // Step 23.
    Unit.MaxVolt = wMaxVolt;
    Unit.MaxAmp = wMaxAmp;
    Unit.MaxPow = wMaxPow;
    Unit.NegAmpMax = wNegAmp;
    Unit.NegPowMax = wNegPow;
    Wanted.SetpointPow = wMaxPow;
    CheckPsuError();

    // Step 24.
    if (Unit.MaxVolt == 0.0)
        Unit.MaxVolt = 1.0;
    if (Unit.MaxAmp == 0.0)
        Unit.MaxAmp = 1.0;
    if (Unit.MaxPow == 0.0)
        Unit.MaxPow = 1.0;
    if (Wanted.SetpointPow == 0.0)
        Wanted.SetpointPow = 1.0;

    // Step 25: whatever the windows queued during the set-up is dropped
    // (the mailbox belongs to the GUI thread).
    if (!Router::syncCall([] { Mailbox.Clear(); }))
        syncFailed_ = true;

    // Step 26.
    if (Colours.BarColourGiven) {
        Colours.BarColour = Colours.BarColourOption.load();
        Colours.BarColourActive = true;
    }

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
        if (IsLatest())
            Unit.SessionOnline = true;
        Router::postFront(FE_SESSION_READY, 0);
    }
}

void TClntTcpTh::ReadInterfaceCards()
{
    QString reply;
    Query(QStringLiteral("system:interface:type all?"), reply, false);
    const QString text = reply + u';';
    Unit.InterfacesText = text;
    Log(text);
    const Cards c = CardsOf(text);
    Unit.DigioSlot = c.digio;
    Unit.IsoSlot = c.iso;
    Unit.MsSlot = c.ms;
}

void TClntTcpTh::ReadMasterSlave()
{
    Unit.IsMaster = false;
    Unit.IsSlave = false;
    if (Unit.MsSlot == 0)
        return;
    QString state;
    Query(QStringLiteral("SYST:INT:MAS:SET STATE?"), state);
    const QString up = state.toUpper();
    if (up.contains(QLatin1String("SLAVE")))
        Unit.IsSlave = true;
    if (up.contains(QLatin1String("MASTER")))
        Unit.IsMaster = true;
    QString reply;
    Query(QStringLiteral("SYST:INT:MAS:STA UNITS?"), reply);
    Unit.MsUnits = ToInt(reply).value_or(-1);
    Query(QStringLiteral("SYST:INT:MAS:STA ID?"), reply);
    Unit.MsId = ToInt(reply).value_or(-1);
    QString error;
    Query(QStringLiteral("SYST:INT:MAS:STA ERROR?"), error);
    Unit.MsError = ToInt(error).value_or(-1);
    Log(state + QStringLiteral(";  Units: ") + QString::number(Unit.MsUnits.load()) + QStringLiteral("  M/S Error: ") + error);
}

void TClntTcpTh::ReadPowerSink()
{
    Unit.SinkState = 0;
    QString reply;
    Query(QStringLiteral("syst:pow present?"), reply, false);
    std::int32_t s = 0;
    if (reply == QLatin1String("1")) {
        s = 1;
        if (Query(QStringLiteral("syst:pow enable?"), reply), reply == QLatin1String("1"))
            s += 2;
        s += ReadSinkFlags();
    }
    Unit.SinkState = s;
    Log(QStringLiteral("PowerSink: ") + Binary8(s));
}

void TClntTcpTh::ReadNegativeSink()
{
    Unit.SinkState = 0;
    const std::int32_t s = ReadSinkFlags();
    Unit.SinkState = s;
    Log(QStringLiteral("NegativeSink: ") + Binary8(s));
}

// The sink's shut-down, interlock and output flags (4, 8, 16 of Unit.SinkState).
std::int32_t TClntTcpTh::ReadSinkFlags()
{
    QString reply;
    std::int32_t s = 0;
    if (Query(QStringLiteral("syst:pow rsd?"), reply), reply == QLatin1String("1"))
        s += 4;
    if (Query(QStringLiteral("syst:pow interlock?"), reply), reply == QLatin1String("1"))
        s += 8;
    if (Query(QStringLiteral("syst:pow output?"), reply), reply == QLatin1String("1"))
        s += 16;
    return s;
}

void TClntTcpTh::ReadLimits(bool withNegatives)
{
    Unit.LimVoltOn = Unit.LimAmpOn = Unit.LimNegAmpOn = Unit.LimPowOn = Unit.LimNegPowOn = false;
    Unit.LimVolt = Unit.LimAmp = Unit.LimNegAmp = Unit.LimPow = Unit.LimNegPow = 0.0;
    QString reply;
    auto one = [&](const char *q, std::atomic<double> &value, std::atomic<bool> &on) {
        SendPauseReceive(QString::fromLatin1(q), reply);
        reply = reply.toUpper();
        const Limit l = LimitOf(reply);
        value = l.value;
        on = l.on;
    };
    one("syst:lim:vol?", Unit.LimVolt, Unit.LimVoltOn);
    one("syst:lim:cur?", Unit.LimAmp, Unit.LimAmpOn);
    if (withNegatives)
        one("syst:lim:cur:neg?", Unit.LimNegAmp, Unit.LimNegAmpOn);
    one("syst:lim:pow?", Unit.LimPow, Unit.LimPowOn);
    if (withNegatives)
        one("syst:lim:pow:neg?", Unit.LimNegPow, Unit.LimNegPowOn);
}

void TClntTcpTh::ReadProgramInfo()
{
    {
        QMutexLocker lock(&SessionLock);
        Comm.SeqState = 0;
    }
    QString reply;
    Query(QStringLiteral("prog:cat?"), reply);
    const QString text = reply + u';';
    Log(text);
    const QString catalog = CatalogOf(text);
    Query(QStringLiteral("prog:sel:nam?"), reply);
    {
        QMutexLocker lock(&SessionLock);
        Unit.SeqName = reply;
        Unit.SeqCatalog = catalog;
    }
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
        {
            QMutexLocker lock(&SessionLock);
            Comm.SeqStep = rb.step;
        }
        Router::postFront(FE_SEQ_STEP, rb.step);
    }
    reply = rb.reply;
    if (rb.state != 0) {
        QMutexLocker lock(&SessionLock);
        Comm.SeqState = rb.state;
    }
    return rb.state;
}
