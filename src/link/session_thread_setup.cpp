// The session's set-up: from "Starting ..." to "Running ...".
#include "link/session_thread.h"

#include "core/router.h"
#include "link/reply_parsers.h"

using namespace SessionParse;

// Connects to the unit and runs the set-up steps, returning the unit's data only when no step
// ended the session and the connection has received at least 5 bytes; every other outcome has
// already been reported through endWith and yields nullopt.
std::optional<TClntTcpTh::UnitSetup> TClntTcpTh::setup(const QString &host)
{
    // Step 2: connect.
    const QString port = QString::number(Comm.PsuPort.load());
    // A failed connect ends the session at once, with the socket's error code and text in the
    // message.
    if (!m_link.connectTo(host, port, 20000)) {
        endWith(QStringLiteral("Connection error:") + QString::number(m_link.socketError()) + u' '
                + m_link.socketErrorText());
        return std::nullopt;
    }
    UnitSetup unit;
    unit.addressLine = QStringLiteral("PSU address: ") + m_link.peerAddress() + u':'
                       + QString::number(m_link.peerPort());

    // Step 3.
    logLine(QStringLiteral("Connected ..."));
    if (isLatest())
        Colours.BarColourActive = false;

    bool failed = false;
    try {
        setupSteps(unit);
    } catch (...) {
        failed = true;
    }
    // A step that ended the session has already written its own message, so this check comes
    // before the exception check to keep a second message from replacing it.
    if (m_setupEnded)
        return std::nullopt;
    if (failed) {
        endWith(QStringLiteral("Communication not established ..."));
        return std::nullopt;
    }
    // Step 29.
    if (m_link.rxByteCount() < 5) {
        // This also catches the *IDN? wait that ran out without an interruption, which returns
        // from the steps without ending the session itself.
        endWith(QStringLiteral("No data received ..."));
        return std::nullopt;
    }
    return unit;
}

// Used for the maxima and limit queries: the reply is read after a short pause rather than through
// Query.
void TClntTcpTh::sendPauseReceive(const QString &q, QString &reply)
{
    SendCommand(q);
    pause(2);
    ReceiveReply(reply);
}

// Returns true when setupSteps must stop. With the connection lost before remote mode, the session
// ends with "Communication not established". With nothing asked for and the connection up, it
// returns false. Otherwise the session ends with "Disconnect requested" only before remote mode;
// after it, m_setupEnded stays false and setup() can still return the unit.
bool TClntTcpTh::setupInterrupted(bool remoteDone)
{
    // A disconnect asked for during the set-up (or a unit that has gone):
    // before the unit was put into remote mode the session just closes;
    // afterwards it skips to the loop, which ends with the orderly end
    // sequence where the connection still works.
    // A unit that has closed the connection cannot be set up.
    if (m_link.connectionLost() && !remoteDone) {
        endWith(QStringLiteral("Communication not established ..."));
        m_setupEnded = true;
        return true;
    }
    // Example: m_terminate set, connection up, remoteDone true: neither early branch is taken, the
    // branch below is skipped, and true comes back with the session still running.
    if (!m_terminate && !m_link.connectionLost())
        return false;
    if (!remoteDone) {
        endWith(QStringLiteral("Disconnect requested ..."));
        m_setupEnded = true;
    }
    return true;
}

void TClntTcpTh::setupSteps(UnitSetup &unit)
{
    QString reply;

    // Step 4.
    if (Settings.ResetOnConnect) {
        SendCommand(QStringLiteral("*rst"));
        pause(600);
    }

    // Step 5.
    SendCommand(QStringLiteral("*IDN?"));
    // Both branches leave the steps. The check only decides whether an interruption's message is
    // written instead of the later "No data received".
    if (!m_link.waitReadable(3500)) {
        if (setupInterrupted(false))
            return;
        return;   // step 29 ends the session ("No data received ...")
    }
    ReceiveReply(reply);
    // The IDN text goes into the locked record shared with other threads, while a local copy
    // serves the parsing below.
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.IdnText = reply; });
    const QString idn = reply;
    logLine(QStringLiteral("IDN: ") + reply);

    // Step 6.
    if (!IsMakerOk(idn)) {
        // The maker check comes before any interruption check, so a unit from another maker always
        // ends with this message.
        endWith(QStringLiteral("No Duvav PSU, exiting ..."));
        m_setupEnded = true;
        return;
    }
    if (setupInterrupted(false))
        return;

    // Step 7.
    unit.model = ModelOf(idn);
    Unit.IsP150P300 = false;
    // Cleared here because a PscEth unit never reaches ReadInterfaceCards, so text from an earlier
    // unit would otherwise stay.
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.InterfacesText.clear(); });
    Unit.IsCpModel = unit.model.isCp;
    Unit.IsPscEth = unit.model.isPscEth;
    Unit.IsP150P300 = unit.model.isP150P300;

    // Step 8.
    const QString serial = SerialField(idn);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SerialText = serial; });
    Unit.SerialNo = SerialNumber(serial);

    // Step 9.
    Query(QStringLiteral("*PUD?"), reply);
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.PudText = PudTextOf(reply); });
    logLine(QStringLiteral("PUD: ") + reply);

    // Step 10: identification colour (one given on the command line is put
    // in place at step 26).
    IdColourRules colourRules;
    // The rules copy the settings and command-line colour state once, and the same rules decide
    // whether the colour is applied here or at step 26.
    colourRules.allowPudColour = Settings.AllowPudColour;
    colourRules.disableBySerial = Settings.DisableColorBySN;
    colourRules.colourGiven = Colours.BarColourGiven;
    colourRules.colourOption = Colours.BarColourOption;
    const IdColour colour = IdentificationColour(reply, Unit.SerialNo, colourRules);
    if (!colourRules.colourGiven)
        applyColour(colour);

    // Step 11.
    if (unit.model.isCp) {
        Router::postComm(CC_ENABLE_CLOCK_ITEMS, 1);
        Query(QStringLiteral("system:warning?"), reply);
        logLine(QStringLiteral("Warning: ") + reply);
    }

    // Step 12.
    if (!unit.model.isPscEth) {
        // Only units that are not PscEth are asked for cards and master/slave state. A PscEth unit
        // gets zero slots and both flags false, so step 17 treats it as not a slave.
        unit.cards = ReadInterfaceCards();
        ReadMasterSlave(unit.cards);
    } else {
        unit.cards = Cards{};
        Unit.DigioSlot = 0;
        Unit.IsoSlot = 0;
        Unit.MsSlot = 0;
        Unit.IsMaster = false;
        Unit.IsSlave = false;
    }
    if (setupInterrupted(false))
        return;

    // Step 13.
    QString maxVolt, maxAmp, maxPow, negPow, negAmp;
    sendPauseReceive(QStringLiteral("sour:volt:max?"), maxVolt);
    sendPauseReceive(QStringLiteral("sour:curr:max?"), maxAmp);

    // Only CP models are asked for power and negative maxima. For other models, maxPow, negPow and
    // negAmp reach WorkingMaxima as empty strings.
    if (unit.model.isCp) {
        // Step 14.
        sendPauseReceive(QStringLiteral("sour:pow:max?"), maxPow);
        sendPauseReceive(QStringLiteral("sour:pow:neg:max?"), negPow);
        sendPauseReceive(QStringLiteral("sour:curr:neg:max?"), negAmp);
        ReadNegativeSink();
        ReadLimits(true);
    } else {
        // Step 15.
        if (!unit.model.isPscEth)
            ReadPowerSink();
        else
            Unit.SinkState = 0;
        ReadLimits(false);
    }
    const Maxima maxima = WorkingMaxima(unit.model, maxVolt, maxAmp, maxPow, negPow, negAmp);

    // Step 16.
    logLine(MaximaLogLine(maxima));
    if (setupInterrupted(false))
        return;

    // Step 17.
    const bool slave = Unit.IsSlave;
    // A slave is never put into remote mode, gets no initialisation commands and no watchdog.
    if (!slave) {
        // Step 18: remote mode.
        pause(2);
        // CV and CC are switched to remote in one command, with the unit's error state checked
        // after it. From here on, interruptions pass true so the session goes on to the loop.
        SendCommand(QStringLiteral("syst:rem:cv:status rem;syst:rem:cc:status rem"));
        CheckPsuError();
        if (unit.model.isCp) {
            pause(2);
            SendCommand(QStringLiteral("syst:rem:cp:status rem"));
            CheckPsuError();
        }
        if (setupInterrupted(true))
            return;

        // Step 19: the user's initialisation commands.
        for (int i = 0; i < 6; ++i) {
            // Up to six user strings are sent in order, and empty ones are skipped. A string
            // containing *RST in any letter case gets an extra 500 pause before its reply is read.
            const QString init = Settings.InitString[static_cast<size_t>(i)];
            if (init.isEmpty())
                continue;
            SendCommand(init);
            pause(10);
            if (init.toUpper().contains(QLatin1String("*RST")))
                pause(500);
            ReceiveReply(reply);
            if (!reply.isEmpty())
                logLine(reply);
        }

        // Step 20.
        ReadProgramInfo();

        // Step 21: the unit's communication watchdog.
        pause(2);
        // Sets the watchdog to 5000, then reads the value back and logs it.
        SendCommand(QStringLiteral("SYST:COM:WAT SET,5000"));
        pause(2);
        SendCommand(QStringLiteral("SYST:COM:WAT?"));
        pause(5);
        ReceiveReply(reply);
        logLine(QStringLiteral("Watchdog: ") + reply);
        if (setupInterrupted(true))
            return;
    }

    // For a slave, remoteDone is false, so an interruption here ends the session instead of going
    // on to the loop.
    if (setupInterrupted(!slave))
        return;

    // Steps 23 and 24.
    const UnitMaxima unitMaxima = UnitMaximaOf(maxima);
    // The unit's maxima and the power setpoint are written only once the steps above were not
    // interrupted.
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
        m_syncFailed = true;

    // Step 26.
    if (colourRules.colourGiven)
        applyColour(colour);

    // Both paths tell the front end the session is ready. Only a non-slave is put online.
    if (slave) {
        // Step 27.
        Router::postFront(FE_SESSION_READY, 0);
        // A slave session ends after the ready notice unless ShiftHeld is set.
        if (!Session.ShiftHeld) {
            endWith(QStringLiteral("Ending due Slave ..."));
            m_setupEnded = true;
            return;
        }
    } else {
        // Step 28.
        setOnline(true);
        Router::postFront(FE_SESSION_READY, 0);
    }
}

// The colour is replaced only when setColour is set, but the active flag is always taken from the
// result.
void TClntTcpTh::applyColour(const SessionParse::IdColour &colour)
{
    if (colour.setColour)
        Colours.BarColour = colour.colour;
    Colours.BarColourActive = colour.active;
}

// A ';' is appended before the text is stored for display and parsed for the card slots. Each slot
// is written to Unit and also returned for ReadMasterSlave.
Cards TClntTcpTh::ReadInterfaceCards()
{
    QString reply;
    Query(QStringLiteral("system:interface:type all?"), reply, false);
    const QString text = reply + u';';
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.InterfacesText = text; });
    logLine(text);
    const Cards c = CardsOf(text);
    Unit.DigioSlot = c.digio;
    Unit.IsoSlot = c.iso;
    Unit.MsSlot = c.ms;
    return c;
}

void TClntTcpTh::ReadMasterSlave(const Cards &cards)
{
    // Cleared first, so a unit without an MS card (slot 0) is reported as neither master nor
    // slave.
    Unit.IsMaster = false;
    Unit.IsSlave = false;
    if (cards.ms == 0)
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
    logLine(ms.logLine);
}

// Enable and the sink flags are queried only when the presence reply is yes. Otherwise the parser
// gets empty strings and the state is logged as 8 binary digits.
void TClntTcpTh::ReadPowerSink()
{
    Unit.SinkState = 0;
    QString present, enable, rsd, interlock, output;
    Query(QStringLiteral("syst:pow present?"), present, false);
    if (IsYes(present)) {
        Query(QStringLiteral("syst:pow enable?"), enable);
        readSinkFlags(rsd, interlock, output);
    }
    const std::int32_t s = PowerSinkStateOf(present, enable, rsd, interlock, output);
    Unit.SinkState = s;
    logLine(QStringLiteral("PowerSink: ") + Binary8(s));
}

// Unlike ReadPowerSink, this asks no presence question and always reads the three flags.
void TClntTcpTh::ReadNegativeSink()
{
    Unit.SinkState = 0;
    QString rsd, interlock, output;
    readSinkFlags(rsd, interlock, output);
    const std::int32_t s = NegativeSinkStateOf(rsd, interlock, output);
    Unit.SinkState = s;
    logLine(QStringLiteral("NegativeSink: ") + Binary8(s));
}

// The replies about the sink's shut-down, interlock and output flags.
void TClntTcpTh::readSinkFlags(QString &rsd, QString &interlock, QString &output)
{
    Query(QStringLiteral("syst:pow rsd?"), rsd);
    Query(QStringLiteral("syst:pow interlock?"), interlock);
    Query(QStringLiteral("syst:pow output?"), output);
}

// All limits are reset before the queries. Without negatives, negAmp and negPow stay empty and the
// parser is told so.
void TClntTcpTh::ReadLimits(bool withNegatives)
{
    Unit.LimVoltOn = Unit.LimAmpOn = Unit.LimNegAmpOn = Unit.LimPowOn = Unit.LimNegPowOn = false;
    Unit.LimVolt = Unit.LimAmp = Unit.LimNegAmp = Unit.LimPow = Unit.LimNegPow = 0.0;
    QString volt, amp, negAmp, pow, negPow;
    sendPauseReceive(QStringLiteral("syst:lim:vol?"), volt);
    sendPauseReceive(QStringLiteral("syst:lim:cur?"), amp);
    if (withNegatives)
        sendPauseReceive(QStringLiteral("syst:lim:cur:neg?"), negAmp);
    sendPauseReceive(QStringLiteral("syst:lim:pow?"), pow);
    if (withNegatives)
        sendPauseReceive(QStringLiteral("syst:lim:pow:neg?"), negPow);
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

// SeqState is reset before the queries. The catalog event is posted after name and catalog are
// stored, and the state event comes last.
void TClntTcpTh::ReadProgramInfo()
{
    WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqState = 0; });
    QString reply;
    Query(QStringLiteral("prog:cat?"), reply);
    const QString text = reply + u';';
    logLine(text);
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
    const std::int32_t state = stateReadBack(reply);
    Unit.DeviceSeqState = state;
    Router::postFront(FE_SEQ_STATE, state);
}

// Posts the step only when the reply held one, and rewrites the caller's reply with the parsed
// text. SeqState changes only for a nonzero state, so after ReadProgramInfo's reset a 0 reply
// leaves it at 0.
std::int32_t TClntTcpTh::stateReadBack(QString &reply)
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
