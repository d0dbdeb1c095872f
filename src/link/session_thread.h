// The session thread: one TCP connection to one power supply and its SCPI
// dialogue (set-up, poll loop, commands of the mailbox, orderly end).
//
// Life of a session:
//   auto *t = new TClntTcpTh(hostText);   // Status := host text
//   Comm.PsuPort = port; Comm.RecvTimeout = 1000;   // shared values, set before start()
//   t->start();
//   ...
//   t->requestTerminate();                // orderly end; the thread frees itself
//
// The object deletes itself (deleteLater on the GUI thread) once its thread
// has finished. Its thread never finishes before requestTerminate() has been
// called (a session that gives up posts CC_DISCONNECT with its sessionId() in
// lParam and waits for the request), unless the message router is shutting
// down. Holders that may outlive that request should keep a QPointer.
//
// A CC_DISCONNECT posted by a session carries its sessionId() (never 0) in
// lParam, so that the communication window can ignore one that comes from an
// older session than the current one.
#pragma once

#include "core/shared_state.h"
#include "link/reply_parsers.h"
#include "link/scpi_link.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class TClntTcpTh : public QThread
{
    Q_OBJECT
public:
    // Created on the GUI thread. host goes into Status; the thread copies it
    // when it starts.
    explicit TClntTcpTh(const QString &host);
    ~TClntTcpTh() override;

    // On entry the host text; afterwards the line that SyncLogStatus hands
    // to the log.
    QString Status;
    // The request taken from the mailbox in the current pass, and its text.
    std::int32_t Command = CMD_NONE;
    QString CommandText;

    // Unique per session, never 0.
    quint64 sessionId() const { return m_id; }

    // GUI thread: the digital-output composer hands the wanted outputs to the
    // session's working copy, so that the next poll already shows the new
    // pattern (otherwise the next exchange takes them in).
    void takeDioOutWanted(std::int32_t wanted);

    // Thread-safe: ask for the orderly end; wakes any interruptible wait.
    void requestTerminate();
    bool terminateRequested() const { return m_terminate.load(); }

    // The newest session created (0 before the first). An older session that
    // is still ending leaves the shared session state to the newest one.
    // Creating a session clears Unit.SessionOnline; only the newest session
    // sets or clears it afterwards.
    static quint64 latestSessionId();
    // Takes of the mailbox made through a synchronised call, by all
    // sessions so far.
    static std::uint64_t synchronisedTakeCount();

    // Sessions whose objects still exist (running or not yet deleted).
    static int runningSessions();
    // GUI thread: processes events until every session object is gone, at
    // most timeoutMs. Asks none of them to stop. True when all are gone.
    static bool waitForAllSessions(int timeoutMs);
    // GUI thread, at program end: asks every session to end, waits for their
    // orderly ends while processing events (at most waitMs), then refuses
    // any further synchronised call (Router::shutdown) and waits once more
    // (at most afterShutdownMs). True when every session object is gone;
    // until then nothing a session uses may be destroyed.
    static bool endAllSessions(int waitMs, int afterShutdownMs);

    // Tests only: called on the session thread at the top of every loop
    // pass (may throw, to prove the thread's edge).
    static void setPassHookForTests(std::function<void()> hook);

    // Run on the GUI thread through Router::syncCall (public for tests).
    void SyncLogStatus();
    void FetchCommand();
    // Session thread: when a take would change nothing, sets Command to what
    // it would hand over and returns true; false when the synchronised take
    // is needed.
    bool takeWithoutCall();

protected:
    void run() override;   // Execute

private:
    // --- transport: the operations of the link (scpi_link.cpp) as the
    //     session's steps call them
    void SendCommand(const QString &text) { m_link.SendCommand(text); }
    // raw, when given, receives the bytes as they arrived (the reply's line
    // feeds kept).
    void ReceiveReply(QString &reply, QByteArray *raw = nullptr) { m_link.ReceiveReply(reply, raw); }
    std::int32_t CheckPsuError() { return m_link.CheckPsuError(); }
    bool Query(const QString &q, QString &reply, bool pauseBefore = true)
    {
        return m_link.Query(q, reply, pauseBefore);
    }

    // --- the log path, the early end and the thread's edge (session_thread.cpp)
    void logLine(const QString &line);
    void CloseSession();
    void endWith(const QString &words);
    void pause(int ms) { ScpiLink::pause(ms); }
    void waitForTerminate();
    // An idle wait between passes: at most ms, ended at once by a write to
    // the mailbox, a change of what the pass looked at (the poll timing,
    // measuring switched off: anything that notifies the session's work
    // since the pass began) or the request to end.
    void waitForWork(int ms);
    void beep();
    void postDisconnect();
    // What the link tells the session: log lines, beeps, the wish to end,
    // the receive time-out and the unit's error code.
    ScpiLink::Reports linkReports();
    bool isLatest() const;
    // Unit.SessionOnline := online, when this is the newest session.
    void setOnline(bool online);

    // --- set-up (session_thread_setup.cpp)
    // What the set-up learned about the unit, for the loop and the orderly
    // end (this session's unit: the shared flags may move on to a newer one).
    struct UnitSetup {
        SessionParse::ModelFlags model;
        SessionParse::Cards cards;   // all 0 for a PSC-ETH unit
        // "PSU address: ...", logged at the end of the loop's first pass.
        QString addressLine;
    };
    // Connects to host and sets the unit up; nothing when the session ended
    // through CloseSession.
    std::optional<UnitSetup> setup(const QString &host);
    void setupSteps(UnitSetup &unit);
    bool setupInterrupted(bool remoteDone);
    void sendPauseReceive(const QString &q, QString &reply);
    SessionParse::Cards ReadInterfaceCards();
    void ReadMasterSlave(const SessionParse::Cards &cards);
    void ReadPowerSink();
    void ReadNegativeSink();
    void readSinkFlags(QString &rsd, QString &interlock, QString &output);
    void applyColour(const SessionParse::IdColour &colour);
    void ReadLimits(bool withNegatives);
    void ReadProgramInfo();
    // The step (posted) and the state the reply names (SeqState keeps the
    // action when it names none); returns that state, 0 when none.
    std::int32_t stateReadBack(QString &reply);

    // --- loop and commands (session_thread_loop.cpp)
    void loop(const UnitSetup &unit);
    void poll(const UnitSetup &unit);
    void ExchangeValues();
    void doReadAll(bool closingLine);
    void doPulseTrain();
    void doSendChecked();
    void doSequencer();
    void doOutputCheck();
    void doMacro();
    void doReadClock();
    void doSetClock();
    void endSequence(const UnitSetup &unit);

    const quint64 m_id;
    std::atomic<bool> m_terminate{false};
    // The mailbox's write count and the measuring switch at the last take
    // (written in FetchCommand on the GUI thread).
    static constexpr std::uint64_t NeverTaken = ~std::uint64_t(0);
    std::atomic<std::uint64_t> m_takenWrites{NeverTaken};
    bool m_takenAutoOff = false;
    // The session's work generation when the current pass began.
    std::uint64_t m_passGeneration = 0;
    // Standard rather than Qt's: ThreadSanitizer sees through these.
    std::mutex m_waitLock;
    std::condition_variable m_waitCond;

    // Session state for the life of one run(): the connection with its
    // counters (its socket made at the start of run() and freed at its end).
    ScpiLink m_link;
    QString PendingLogLine;
    bool m_disconnectPosted = false;
    bool m_syncFailed = false;
    bool m_setupEnded = false;

    // Loop state.
    std::int64_t LastPollTick = 0;
    std::int64_t NextMeasEventTick = 0;
    std::int64_t LastGraphTick = 0;
    std::int64_t NextSecondTick = 0;
    bool DetailLog = false;
    bool Pulsating = false;
    // The poll's line, and while pulsating the line of each blink phase.
    QString m_pollLine;
    std::array<QString, 2> m_pulsePollLines;
    // A macro asked a question since the last answered poll: what is left of
    // its replies may still come ahead of the next poll's reply.
    bool m_macroAsked = false;
    std::int32_t m_heldPattern = 0;
    bool m_workProgramRunning = false;
    // The working copy of the wanted digital outputs (under SessionLock):
    // taken in by each exchange, or from the composer (takeDioOutWanted).
    // The working program clock is Published.SessionWork.RunSeconds.
    std::int32_t m_workDioOutWanted = 0;
    std::int32_t m_workBlinkMask = 0;
    double MeasPow = 0;
    double MeasRes = 0;
};
