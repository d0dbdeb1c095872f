// Process-wide state shared by the windows, the session thread and the
// worker threads. Windows and threads do not call each other for data: they
// meet here. The variables are grouped into records by who writes them; the
// fields keep the names the rest of the program knows them by.
//
//   SessionLock  the texts and values the session exchanges with the windows
//                (SessionGuardedRecord: the identity texts IdnText, PudText,
//                SerialText, InterfacesText, SeqCatalog, SeqName; the
//                published SessionValues and the working SessionWork;
//                MacroReply, MacroCommand, SeqState, SeqStep), reachable only
//                holding the lock: WithSessionLock(f), SessionLockedCopy()
//   Unit         identity and capabilities of the connected unit: written by
//                the session during its set-up, before FE_SESSION_READY, and
//                kept after a disconnect (Unit.MaxVolt, Unit.IsCpModel, ...)
//   Published    the two values the session writes directly (PeakPow, AbsPow)
//   Wanted       set-points and wanted states, written by the windows and read
//                by the composers and the session (Wanted.SetpointVolt, ...)
//   Mailbox      the one-slot request box of the session: the composers and
//                menus post into it, the session takes it through a call
//                synchronised with the GUI thread (GUI thread only)
//   Comm         what only the communication window and the session share
//                (RecvTimeout, PsuPort, LogBuffer)
//   Session      session timing and session-side switches (PollInterval,
//                IdleSleep, GraphAddEvery, CurrentFilter, DisplayBusy, ...)
//   Settings     values backed by the settings file (InitString,
//                ResetOnConnect, ..., MacroCaptions, MacroCommands)
//   Colours      trace and statistics colours, and the identification colour
//   Web          the unit's web status
//   GraphLock    the graph history (GraphHistoryRecord: GraphHistory and
//                GraphCount), reachable only holding the lock: WithGraphLock(f)
//   Graph        the graph's switches
//   Stats        the statistics of the shown measurements
//   ProgramState the computer-side program's file and log time
//   Windows      window state, options and start-up (titles, theme, layout)
//   Folders      the data and settings folders and the program's start time
// The log file's interval statistics and the measurement samples are not
// shared: the main window's recording area owns them (src/recording).
// Beside them: the window handles (hMain, hComm, ...), which the windows set
// and clear themselves, UdpLogLine and the constants.
//
// Rules (the types in core/thread_guards.h hold them):
//  * Scalars that more than one thread touches are atomics (SharedAtomic:
//    copying a record loads and stores each of them), each written and read
//    as a whole; no ordering between two of them is relied on.
//  * What a lock guards lives inside it (Guarded<T>): SessionLock holds a
//    SessionGuardedRecord, GraphLock a GraphHistoryRecord, and neither record
//    can be named without taking its lock. WithSessionLock(f) and
//    WithGraphLock(f) run f holding the lock; f copies in or out and
//    returns, the work is done outside. SessionLockedCopy() and
//    SessionValuesCopy() copy holding the lock. The same call without a
//    parameter, WithSessionLock([&] { ... }), guards the session's own
//    working values and the mailbox's take that SessionLock also covers.
//  * Never hold both locks, nor one twice; both are held briefly, never
//    across I/O, sleeps or synchronised calls (debug builds assert the first
//    and that no such lock is held when a synchronised call starts).
//  * Records touched only on the GUI thread are GuiThreadOnly<T> (Mailbox,
//    Stats, ProgramState, Windows, Comm.LogBuffer): reached through -> or *,
//    each access asserts the thread in debug builds. The session reads the
//    mailbox's write count (an atomic) through Mailbox.Writes() on its own
//    thread.
#pragma once

#include "core/message_codes.h"
#include "core/thread_guards.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// ---------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------
using Colour = std::int32_t;   // $BBGGRR
using Handle = quintptr;       // window handle of the message router, 0 = none
using TDateTime = double;      // days since 1899-12-30, fraction = time of day

constexpr Colour clDefault = 0x20000000;
constexpr std::int32_t ErrSentinel = -268000000;
constexpr std::int32_t NotANumberInt = 0xFFFFFFF;   // integer reply field that was not a number

// An atomic that a record can copy: copying loads the value and stores it.
// Everything else is std::atomic's.
template <typename T>
class SharedAtomic : public std::atomic<T>
{
public:
    constexpr SharedAtomic() noexcept : std::atomic<T>(T{}) {}
    constexpr SharedAtomic(T value) noexcept : std::atomic<T>(value) {}
    SharedAtomic(const SharedAtomic &other) noexcept : std::atomic<T>(other.load()) {}
    SharedAtomic &operator=(const SharedAtomic &other) noexcept
    {
        this->store(other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};

// Wakes the sessions that wait for work (WaitForSessionWork): the mailbox's
// writes, the values a waiting session's next pass depends on
// (SessionWakingAtomic) and a session's end call it after changing what the
// waiters check.
void NotifySessionWork();

// A shared scalar that decides when the session's loop has something to do
// (the poll timing, measuring switched off): each write wakes a waiting
// session at once, so that it never waits on a value that has changed.
template <typename T>
class SessionWakingAtomic : public SharedAtomic<T>
{
public:
    using SharedAtomic<T>::SharedAtomic;
    SessionWakingAtomic(const SessionWakingAtomic &other) noexcept : SharedAtomic<T>(other.load()) {}
    SessionWakingAtomic &operator=(const SessionWakingAtomic &other) noexcept
    {
        store(other.load());
        return *this;
    }
    T operator=(T value) noexcept
    {
        store(value);
        return value;
    }
    void store(T value, std::memory_order order = std::memory_order_seq_cst) noexcept
    {
        SharedAtomic<T>::store(value, order);
        NotifySessionWork();
    }
};

// ---------------------------------------------------------------------------
// Value types
// ---------------------------------------------------------------------------
struct GraphPoint {
    TDateTime Time = 0;
    double Volt = 0;
    double Amp = 0;
    double Pow = 0;
    double Res = 0;
};

constexpr int GraphHistorySize = 8193;
using GraphHistoryArray = std::array<GraphPoint, GraphHistorySize>;

// What the session publishes once per poll; also the session's working copy,
// which outlives a single session (energies and the program clock go on).
struct SessionValuesRec {
    double MeasVolt = 0;
    double MeasAmp = 0;
    double AmpFilt = 0;
    std::int32_t StatRegA = 0;
    std::int32_t StatRegB = 0;
    std::int32_t WatchdogLeft = 0;
    std::int32_t DioIn = 0;
    std::int32_t IcoIn = 0;
    std::int32_t DioPattern = 0;
    double WhPos = 0;
    double WhNeg = 0;
    double AhPos = 0;
    double AhNeg = 0;
    std::int32_t RunSeconds = 0;
};

// ---------------------------------------------------------------------------
// SessionLock and what it guards
// ---------------------------------------------------------------------------
// The values the session and the windows exchange under SessionLock. The
// fields keep the names of the records they belong to (Unit, Published,
// Wanted, Comm).
struct SessionGuardedRecord {
    // Identity of the connected unit, written by the session's set-up.
    QString IdnText;   // the whole identification reply
    QString PudText;   // the user data up to "B:"
    QString SerialText;
    QString InterfacesText;   // the interface cards' list with ";" appended
    QString SeqCatalog;       // stored programs, one per line
    QString SeqName;          // the selected stored program
    // Published by the session once per poll.
    SessionValuesRec SessionValues;   // the published copy
    SessionValuesRec SessionWork;     // the session's working copy (a session still ending may run beside the newest)
    QString MacroReply;               // read after FE_MACRO_REPLY
    // Wanted by the windows.
    QString MacroCommand;
    // Shared by the communication window and the session.
    std::int32_t SeqState = 0;   // stored-program action or state
    std::int32_t SeqStep = 0;
};

// The lock with the record it guards; reach it through the calls below.
extern Guarded<SessionGuardedRecord> SessionLock;

// Runs f(SessionGuardedRecord &) holding SessionLock, or f() for the other
// values it guards (the session's working outputs, the mailbox's take), and
// returns what f returns.
template <typename F>
auto WithSessionLock(F &&f)
{
    return SessionLock.with(std::forward<F>(f));
}

// A copy of the whole record, taken holding SessionLock.
inline SessionGuardedRecord SessionLockedCopy()
{
    return SessionLock.copy();
}

// A copy of the published values, taken holding SessionLock.
inline SessionValuesRec SessionValuesCopy()
{
    return WithSessionLock([](const SessionGuardedRecord &locked) { return locked.SessionValues; });
}

// ---------------------------------------------------------------------------
// Window handles: each window stores its own when it is created and clears it
// when it goes (ReceiverRegistration); senders post to them.
// ---------------------------------------------------------------------------
extern std::atomic<Handle> hMain;
extern std::atomic<Handle> hComm;
extern std::atomic<Handle> hGraph;
extern std::atomic<Handle> hDiscovery;
extern std::atomic<Handle> hPlacement;

// ---------------------------------------------------------------------------
// Identity and capabilities of the connected unit
// ---------------------------------------------------------------------------
struct UnitRecord {
    SharedAtomic<std::int32_t> SerialNo{0};   // -1 when not a number
    SharedAtomic<bool> IsCpModel{false};
    SharedAtomic<bool> IsPscEth{false};
    SharedAtomic<bool> IsP150P300{false};
    SharedAtomic<bool> IsMaster{false};
    SharedAtomic<bool> IsSlave{false};
    SharedAtomic<std::int32_t> MsUnits{0};
    SharedAtomic<std::int32_t> MsId{0};
    SharedAtomic<std::int32_t> MsSlot{0};
    SharedAtomic<std::int32_t> MsError{0};
    SharedAtomic<std::int32_t> DigioSlot{0};
    SharedAtomic<std::int32_t> IsoSlot{0};
    SharedAtomic<double> MaxVolt{0}, MaxAmp{0}, MaxPow{0};
    SharedAtomic<double> NegAmpMax{0}, NegPowMax{0};
    SharedAtomic<double> LimVolt{0}, LimAmp{0}, LimNegAmp{0}, LimPow{0}, LimNegPow{0};
    SharedAtomic<bool> LimVoltOn{false}, LimAmpOn{false}, LimNegAmpOn{false}, LimPowOn{false}, LimNegPowOn{false};
    SharedAtomic<std::int32_t> SinkState{0};
    SharedAtomic<bool> SessionOnline{false};        // a session is set up and this unit may be commanded
    SharedAtomic<std::int32_t> DeviceSeqState{0};   // 0 unknown, 1 stopped, 2 paused, 3 running
    SharedAtomic<std::int32_t> DeviceSeqStep{0};
    SharedAtomic<std::int32_t> DeviceError{0};
};
extern UnitRecord Unit;

// ---------------------------------------------------------------------------
// Values the session writes directly (the rest is under SessionLock)
// ---------------------------------------------------------------------------
struct PublishedRecord {
    SharedAtomic<double> PeakPow{0};   // smoothed absolute power (W)
    SharedAtomic<double> AbsPow{0};
};
extern PublishedRecord Published;

// ---------------------------------------------------------------------------
// Set-points and wanted states
// ---------------------------------------------------------------------------
struct WantedRecord {
    SharedAtomic<double> SetpointVolt{0};
    SharedAtomic<double> SetpointAmp{0};
    SharedAtomic<double> SetpointPow{0};
    SharedAtomic<double> SetpointNegAmp{0};
    SharedAtomic<double> SetpointNegPow{0};
    SharedAtomic<bool> OutputWanted{false};
    SharedAtomic<bool> ProgramRunning{false};
    SharedAtomic<bool> ProgramDone{false};
    SharedAtomic<std::int32_t> DioOutWanted{0};
    SharedAtomic<std::int32_t> BlinkMask{0};
    SharedAtomic<std::int32_t> IsoRelays{0};
    SharedAtomic<std::int32_t> SinkSettings{0};   // 1 enabled, 2 RSD, 4 interlock, 8 output off
    SessionWakingAtomic<bool> MeasureAutoOff{false};
};
extern WantedRecord Wanted;

// ---------------------------------------------------------------------------
// The session's mailbox (GUI thread only)
// ---------------------------------------------------------------------------
// One request for the session: a request code (CMD_*) and, for the codes that
// send a line, its text. Of several requests posted in one GUI event only the
// last reaches the session.
//
// PendingCmd and PendingCmdText are read-only views: every write goes through
// Post, Clear or Take. Post and Clear (and assigning a whole mailbox) count
// as writes; the session reads that count from its own thread and skips its
// synchronised take while nothing was written since the last one (the take
// would only hand over the automatic request it left there).
// How many times NotifySessionWork() has run: a session that reads it
// before it looks at what the notifications announce, and waits only while
// it is unchanged, misses no change.
std::uint64_t SessionWorkGeneration();
// Session thread: waits until ready() holds, the generation differs from
// since or NotifySessionWork() is called, at most ms milliseconds. ready()
// and the generation are checked first, under the wake-up's own lock
// (ready() must only read atomics). No other lock may be held.
void WaitForSessionWork(int ms, std::uint64_t since, const std::function<bool()> &ready);

class SessionMailbox
{
    std::int32_t m_cmd = CMD_POLL;
    QString m_text;
    std::atomic<std::uint64_t> m_writes{0};

    void counted()
    {
        m_writes.fetch_add(1, std::memory_order_release);
        NotifySessionWork();
    }

public:
    SessionMailbox() = default;
    SessionMailbox(const SessionMailbox &other) : m_cmd(other.m_cmd), m_text(other.m_text) {}
    SessionMailbox &operator=(const SessionMailbox &other)
    {
        m_cmd = other.m_cmd;
        m_text = other.m_text;
        counted();
        return *this;
    }

    const std::int32_t &PendingCmd = m_cmd;
    const QString &PendingCmdText = m_text;

    // A request without a text of its own (the text stays as it is).
    void Post(std::int32_t request)
    {
        m_cmd = request;
        counted();
    }
    // A request with the line it sends.
    void Post(std::int32_t request, const QString &text)
    {
        m_text = text;
        m_cmd = request;
        counted();
    }
    // Hands the request over and leaves the automatic one (poll, or idle
    // while automatic measuring is off) in its place. Not counted as a write.
    struct Request {
        std::int32_t command;
        QString text;
    };
    Request Take(bool measureAutoOff)
    {
        Request r{m_cmd, m_text};
        m_cmd = AutomaticRequest(measureAutoOff);
        return r;
    }
    // Drops whatever waits (the end of a session's set-up).
    void Clear()
    {
        m_cmd = CMD_NONE;
        counted();
    }
    // A command waits that the session has not taken yet.
    bool HoldsCommand() const { return m_cmd != CMD_POLL && m_cmd != CMD_IDLE && m_cmd != CMD_NONE; }
    // Writes so far; safe to read on any thread.
    std::uint64_t Writes() const { return m_writes.load(std::memory_order_acquire); }
    // What a take leaves in the box.
    static constexpr std::int32_t AutomaticRequest(bool measureAutoOff) { return measureAutoOff ? CMD_IDLE : CMD_POLL; }
};

// The process's mailbox: GUI thread only, but for its write count, which the
// session reads on its own thread.
class SessionMailboxSlot : public GuiThreadOnly<SessionMailbox>
{
public:
    std::uint64_t Writes() const { return unchecked().Writes(); }
};
extern SessionMailboxSlot Mailbox;

// ---------------------------------------------------------------------------
// Shared by the communication window and the session
// ---------------------------------------------------------------------------
struct CommRecord {
    SharedAtomic<std::int32_t> RecvTimeout{1000};   // ms
    SharedAtomic<std::int32_t> PsuPort{8462};
    GuiThreadOnly<QString> LogBuffer;
};
extern CommRecord Comm;

// ---------------------------------------------------------------------------
// Session timing and session-side switches
// ---------------------------------------------------------------------------
struct SessionRecord {
    SessionWakingAtomic<std::int32_t> PollInterval{86};   // ms
    SharedAtomic<std::int32_t> IdleSleep{10};             // ms
    SharedAtomic<std::int32_t> GraphAddEvery{10};         // ms
    SharedAtomic<bool> CurrentFilter{false};
    SharedAtomic<double> FilterA{0.03};
    SharedAtomic<double> FilterB{0.97};
    SharedAtomic<bool> DisplayBusy{false};
    SharedAtomic<bool> ShiftHeld{false};
};
extern SessionRecord Session;

// ---------------------------------------------------------------------------
// Values backed by the settings file
// ---------------------------------------------------------------------------
// The start value of ConfigAccessCode: a placeholder, not the units' code.
inline const QString DefaultConfigAccessCode = QStringLiteral("0000000");

// The start values below hold until LoadSettings copies the file's values
// in (core/settings_keys.h: each key's default, its field here). Where they
// differ from the keys' defaults (InitString0, ResetOnConnect,
// StopSequenceAtDisconnect, Pud2Title, DirForSN, SaveMeasEvery, WebPort, the
// output check's values, DefaultWatt, DefNegWatt, DefNegAmp, and
// Session.GraphAddEvery) they are what the session, recording and panel
// code see when it runs without a settings file loaded.
struct SettingsRecord {
    std::array<QString, 6> InitString;
    SharedAtomic<bool> ResetOnConnect{false};
    SharedAtomic<bool> StopSequenceAtDisconnect{false};
    SharedAtomic<bool> DisableColorBySN{false};
    SharedAtomic<bool> AllowPudColour{true};
    SharedAtomic<bool> SearchOnShow{false};
    SharedAtomic<bool> Pud2Title{false};
    SharedAtomic<bool> DirForSN{false};
    SharedAtomic<std::int32_t> SaveMeasEvery{0};   // s
    QString WebPort;
    QString MonospaceFont;
    SharedAtomic<double> DefaultWatt{0}, DefNegWatt{0}, DefNegAmp{0};
    SharedAtomic<bool> OutputCheck{false};
    SharedAtomic<bool> CheckResOn{false}, CheckPowOn{false}, CheckVoltOn{false}, CheckAmpOn{false};
    SharedAtomic<std::int32_t> CheckDelay{0};   // ms
    SharedAtomic<double> ResMin{0}, ResMax{0}, PowMin{0}, PowMax{0}, VoltMin{0}, VoltMax{0}, AmpMin{0}, AmpMax{0};
    SharedAtomic<double> CheckSetVolt{0}, CheckSetAmp{0};
    std::array<QString, 13> MacroCaptions;   // 1..12 used
    std::array<QString, 13> MacroCommands;   // 1..12 used
    // The seven digits the units expect in the DHCP switch datagrams of the
    // discovery window ([Device] ConfigAccessCode). A secret: read only when a
    // datagram is composed, never logged or shown. GUI thread only.
    QString ConfigAccessCode = DefaultConfigAccessCode;
};
extern SettingsRecord Settings;

// ---------------------------------------------------------------------------
// Colours of the traces and statistics rows, and the identification colour
// ---------------------------------------------------------------------------
struct ColoursRecord {
    Colour ColourVolt = 0x804000;
    Colour ColourAmp = 0x000040;
    Colour ColourOhm = 0x0080FF;
    Colour ColourWatt = 0xFF0080;
    Colour ColourEnergy = 0x436343;
    Colour ColourTimeText = 0x009080;
    SharedAtomic<Colour> BarColourOption{clDefault};
    SharedAtomic<bool> BarColourGiven{false};
    SharedAtomic<Colour> BarColour{clDefault};
    SharedAtomic<bool> BarColourActive{false};
};
extern ColoursRecord Colours;

// ---------------------------------------------------------------------------
// Web status
// ---------------------------------------------------------------------------
struct WebRecord {
    QString WebStatusText;   // read only after FE_WEB_STATUS
    SharedAtomic<std::int32_t> WebIndicators{0};
    SharedAtomic<std::int32_t> WebError{0};
    SharedAtomic<std::uint32_t> WebPollTicks{0};
    SharedAtomic<std::int32_t> WebPollLimit{0};
};
extern WebRecord Web;

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------
// The graph history's storage: GraphHistorySize points read by logical
// index, 0 the newest and GraphHistorySize - 1 the oldest. The points lie in
// a ring: a push writes the new point over the oldest one and moves the
// head (the slot of index 0) one place back, so every older point is one
// index further back without being moved.
class GraphHistoryRing
{
public:
    static constexpr int Size = GraphHistorySize;

    const GraphPoint &operator[](int logicalIndex) const { return m_points[slot(logicalIndex)]; }
    GraphPoint &operator[](int logicalIndex) { return m_points[slot(logicalIndex)]; }

    // p becomes index 0; the point at the last index falls out.
    void push(const GraphPoint &p)
    {
        m_head = m_head == 0 ? Size - 1 : m_head - 1;
        m_points[static_cast<std::size_t>(m_head)] = p;
    }

    // Every point to zero.
    void clear()
    {
        m_points.fill(GraphPoint{});
        m_head = 0;
    }

    // Sets the indices first .. end - 1 to p (0 <= first <= end <= Size).
    void fill(int first, int end, const GraphPoint &p)
    {
        forBlocks(first, end, [this, &p](int from, int, int n) { std::fill_n(m_points.begin() + from, n, p); });
    }

    // Copies the indices first .. end - 1 to out[0 .. end - first - 1]
    // (0 <= first <= end <= Size), in at most two block copies.
    void copyOut(int first, int end, GraphPoint *out) const
    {
        forBlocks(first, end,
                  [this, out](int from, int to, int n) { std::copy_n(m_points.begin() + from, n, out + to); });
    }

    // The slot of index 0 (0 .. Size - 1): the index Size - head() is the
    // first one that lies at the array's start again.
    int head() const { return m_head; }

private:
    std::size_t slot(int logicalIndex) const
    {
        Q_ASSERT(logicalIndex >= 0 && logicalIndex < Size);
        const int s = m_head + logicalIndex;
        return static_cast<std::size_t>(s >= Size ? s - Size : s);
    }

    // f(slot, offset, n) for the one or two runs of slots that hold the
    // indices first .. end - 1, offset counting from first.
    template <typename F>
    void forBlocks(int first, int end, F &&f) const
    {
        Q_ASSERT(first >= 0 && first <= end && end <= Size);
        const int n = end - first;
        if (n <= 0)
            return;
        const int from = static_cast<int>(slot(first));
        const int run = std::min(n, Size - from);
        f(from, 0, run);
        if (run < n)
            f(0, run, n - run);
    }

    std::array<GraphPoint, Size> m_points{};
    int m_head = 0;
};

// The history the session fills and the graph draws, under GraphLock.
struct GraphHistoryRecord {
    GraphHistoryRing GraphHistory;   // index 0 newest
    std::int64_t GraphCount = 0;     // points added since the last clear
};

// The lock with the history it guards; reach it through the calls below.
extern Guarded<GraphHistoryRecord> GraphLock;

// Runs f(GraphHistoryRecord &) holding GraphLock and returns what f returns.
template <typename F>
auto WithGraphLock(F &&f)
{
    return GraphLock.with(std::forward<F>(f));
}

struct GraphRecord {
    SharedAtomic<bool> GraphPaused{false};
    SharedAtomic<bool> GraphDrawing{false};
    SharedAtomic<bool> FixedScale{false}, AdaptiveScale{false};
    SharedAtomic<bool> ShowTimeSpan{false}, ShowVolt{false}, ShowAmp{false}, ShowPow{false}, ShowOhm{false};
    QString CursorText;
    SharedAtomic<double> DrawTimeAvg{0};
    SharedAtomic<bool> GraphShown{false};
};
extern GraphRecord Graph;

// Put a new point at index 0 of the history (holding GraphLock: one point
// is written, none moved) and count it.
void GraphHistoryPush(const GraphPoint &p);
// Clear the history (holding GraphLock).
void GraphHistoryClear();

// ---------------------------------------------------------------------------
// Statistics (GUI thread only)
// ---------------------------------------------------------------------------
struct StatsRecord {
    std::int64_t StatCount = 0;
    std::int64_t StatStartTick = 0;
    double StatVMax = 0, StatVMin = 0, StatVSum = 0, StatAMax = 0, StatAMin = 0, StatASum = 0;
    double StatWMax = 0, StatWMin = 0, StatWSum = 0, StatRMax = 0, StatRMin = 0, StatRSum = 0, StatRLast = 0;
    bool ClearStatsPending = false;
};
extern GuiThreadOnly<StatsRecord> Stats;

// ---------------------------------------------------------------------------
// Computer-side program (GUI thread only)
// ---------------------------------------------------------------------------
struct ProgramStateRecord {
    QString ProgramFile;
    TDateTime LogFileTime = 0;
};
extern GuiThreadOnly<ProgramStateRecord> ProgramState;

// ---------------------------------------------------------------------------
// Window state, options and start-up (GUI thread only)
// ---------------------------------------------------------------------------
struct WindowsRecord {
    QString ApplicationTitle;   // the application's title (not the window captions)
    QString TitleText;          // value of the title option
    bool TitleGiven = false;
    bool PositionFixed = false;
    std::int32_t PeerLeft = 0;
    QString WindowTitle;   // title of warning boxes and measurement files
    bool DarkTheme = false;
    bool MainShown = false;
    bool StartPicturePending = true;
    bool WideLayout = false;
    bool SlowChangeActive = false;
    bool SinkBoxesUpdating = false;
    QString NoticeText;
};
extern GuiThreadOnly<WindowsRecord> Windows;

// ---------------------------------------------------------------------------
// Folders and the program's start time
// ---------------------------------------------------------------------------
struct FoldersRecord {
    QString DataDir;     // ends with '/'
    QString ConfigDir;   // ends with '/'
    TDateTime AppStartTime = 0;
    std::int64_t AppStartTick = 0;   // the monotonic ms tick (TickMs) taken with AppStartTime
};
extern FoldersRecord Folders;

// The UDP search's log line (handed over inside a synchronised call).
extern QString UdpLogLine;

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
extern const QString IniFileName;   // "UlvoPSUvex.ini"

// ---------------------------------------------------------------------------
// Start values
// ---------------------------------------------------------------------------
// The program's start: the handles are cleared and the start values put in
// place (run once, before any window exists, after InitDirectories).
void InitSharedState();

// Every record above back to its start values, the folders computed again
// and the start time taken now; the window handles stay (they belong to the
// windows that exist). For tests, before each case.
void ResetSharedState();
