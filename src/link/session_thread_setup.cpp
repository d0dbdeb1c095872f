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
    const QString port = QString::number(PsuPort.load());
    if (!sock_->connectTo(host_, port, 20000, &terminate_)) {
        EndWith(QStringLiteral("Connection error:") + QString::number(sock_->lastError()) + u' ' + sock_->lastErrorText());
        return false;
    }
    PendingLogLine = QStringLiteral("PSU address: ") + sock_->peerAddress() + u':' + QString::number(sock_->peerPort());

    // Step 3.
    Log(QStringLiteral("Connected ..."));
    if (IsLatest())
        BarColourActive = false;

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
    if (ResetOnConnect) {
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
        IdnText = reply;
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
    IsP150P300 = false;
    InterfacesText.clear();
    IsCpModel = model_.isCp;
    IsPscEth = model_.isPscEth;
    IsP150P300 = model_.isP150P300;

    // Step 8.
    const QString serial = SerialField(idn);
    {
        QMutexLocker lock(&SessionLock);
        SerialText = serial;
    }
    SerialNo = SerialNumber(serial);

    // Step 9.
    Query(QStringLiteral("*PUD?"), reply);
    {
        QMutexLocker lock(&SessionLock);
        PudText = PudTextOf(reply);
    }
    Log(QStringLiteral("PUD: ") + reply);

    // Step 10: identification colour.
    bool hasMarker = false;
    const QString word = PudColourWord(reply, &hasMarker);
    if (AllowPudColour && !BarColourGiven && hasMarker) {
        BarColour = ColorByName(word);
        BarColourActive = BarColour.load() != clDefault;
    }
    if (!DisableColorBySN && !BarColourGiven && !BarColourActive && SerialNo > 1) {
        BarColour = ColorBySerial(SerialNo);
        BarColourActive = true;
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
        DigioSlot = 0;
        IsoSlot = 0;
        MsSlot = 0;
        IsMaster = false;
        IsSlave = false;
    }
    cards_ = {DigioSlot.load(), IsoSlot.load(), MsSlot.load()};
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
            SinkState = 0;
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
    const bool slave = IsSlave;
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
            const QString init = InitString[static_cast<size_t>(i)];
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
    MaxVolt = wMaxVolt;
    MaxAmp = wMaxAmp;
    MaxPow = wMaxPow;
    NegAmpMax = wNegAmp;
    NegPowMax = wNegPow;
    SetpointPow = wMaxPow;
    CheckPsuError();

    // Step 24.
    if (MaxVolt == 0.0)
        MaxVolt = 1.0;
    if (MaxAmp == 0.0)
        MaxAmp = 1.0;
    if (MaxPow == 0.0)
        MaxPow = 1.0;
    if (SetpointPow == 0.0)
        SetpointPow = 1.0;

    // Step 25: whatever the windows queued during the set-up is dropped
    // (the mailbox belongs to the GUI thread).
    if (!Router::syncCall([] { PendingCmd = CMD_NONE; }))
        syncFailed_ = true;

    // Step 26.
    if (BarColourGiven) {
        BarColour = BarColourOption.load();
        BarColourActive = true;
    }

    if (slave) {
        // Step 27.
        Router::postFront(FE_SESSION_READY, 0);
        if (!ShiftHeld) {
            EndWith(QStringLiteral("Ending due Slave ..."));
            setupEnded_ = true;
            return;
        }
    } else {
        // Step 28.
        if (IsLatest())
            SessionOnline = true;
        Router::postFront(FE_SESSION_READY, 0);
    }
}

void TClntTcpTh::ReadInterfaceCards()
{
    QString reply;
    Query(QStringLiteral("system:interface:type all?"), reply, false);
    const QString text = reply + u';';
    InterfacesText = text;
    Log(text);
    const Cards c = CardsOf(text);
    DigioSlot = c.digio;
    IsoSlot = c.iso;
    MsSlot = c.ms;
}

void TClntTcpTh::ReadMasterSlave()
{
    IsMaster = false;
    IsSlave = false;
    if (MsSlot == 0)
        return;
    QString state;
    Query(QStringLiteral("SYST:INT:MAS:SET STATE?"), state);
    const QString up = state.toUpper();
    if (up.contains(QLatin1String("SLAVE")))
        IsSlave = true;
    if (up.contains(QLatin1String("MASTER")))
        IsMaster = true;
    QString reply;
    Query(QStringLiteral("SYST:INT:MAS:STA UNITS?"), reply);
    MsUnits = ToInt(reply).value_or(-1);
    Query(QStringLiteral("SYST:INT:MAS:STA ID?"), reply);
    MsId = ToInt(reply).value_or(-1);
    QString error;
    Query(QStringLiteral("SYST:INT:MAS:STA ERROR?"), error);
    MsError = ToInt(error).value_or(-1);
    Log(state + QStringLiteral(";  Units: ") + QString::number(MsUnits.load()) + QStringLiteral("  M/S Error: ") + error);
}

void TClntTcpTh::ReadPowerSink()
{
    SinkState = 0;
    QString reply;
    Query(QStringLiteral("syst:pow present?"), reply, false);
    std::int32_t s = 0;
    if (reply == QLatin1String("1")) {
        s = 1;
        if (Query(QStringLiteral("syst:pow enable?"), reply), reply == QLatin1String("1"))
            s += 2;
        s += ReadSinkFlags();
    }
    SinkState = s;
    Log(QStringLiteral("PowerSink: ") + Binary8(s));
}

void TClntTcpTh::ReadNegativeSink()
{
    SinkState = 0;
    const std::int32_t s = ReadSinkFlags();
    SinkState = s;
    Log(QStringLiteral("NegativeSink: ") + Binary8(s));
}

// The sink's shut-down, interlock and output flags (4, 8, 16 of SinkState).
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
    LimVoltOn = LimAmpOn = LimNegAmpOn = LimPowOn = LimNegPowOn = false;
    LimVolt = LimAmp = LimNegAmp = LimPow = LimNegPow = 0.0;
    QString reply;
    auto one = [&](const char *q, std::atomic<double> &value, std::atomic<bool> &on) {
        SendPauseReceive(QString::fromLatin1(q), reply);
        reply = reply.toUpper();
        const Limit l = LimitOf(reply);
        value = l.value;
        on = l.on;
    };
    one("syst:lim:vol?", LimVolt, LimVoltOn);
    one("syst:lim:cur?", LimAmp, LimAmpOn);
    if (withNegatives)
        one("syst:lim:cur:neg?", LimNegAmp, LimNegAmpOn);
    one("syst:lim:pow?", LimPow, LimPowOn);
    if (withNegatives)
        one("syst:lim:pow:neg?", LimNegPow, LimNegPowOn);
}

void TClntTcpTh::ReadProgramInfo()
{
    {
        QMutexLocker lock(&SessionLock);
        SeqState = 0;
    }
    QString reply;
    Query(QStringLiteral("prog:cat?"), reply);
    const QString text = reply + u';';
    Log(text);
    const QString catalog = CatalogOf(text);
    Query(QStringLiteral("prog:sel:nam?"), reply);
    {
        QMutexLocker lock(&SessionLock);
        SeqName = reply;
        SeqCatalog = catalog;
    }
    Router::postFront(FE_SEQ_CATALOG, 0);
    Query(QStringLiteral("prog:sel:sta?"), reply);
    StateReadBack(reply);
    std::int32_t state;
    {
        QMutexLocker lock(&SessionLock);
        state = SeqState;
    }
    DeviceSeqState = state;
    Router::postFront(FE_SEQ_STATE, state);
}

void TClntTcpTh::StateReadBack(QString &reply)
{
    const SessionParse::StateReadBack rb = ReadBack(reply);
    if (rb.hasStep) {
        {
            QMutexLocker lock(&SessionLock);
            SeqStep = rb.step;
        }
        Router::postFront(FE_SEQ_STEP, rb.step);
    }
    reply = rb.reply;
    if (rb.state != 0) {
        QMutexLocker lock(&SessionLock);
        SeqState = rb.state;
    }
}
