#include "core/shared_state.h"

#include "core/delay.h"
#include "core/folders.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

Guarded<SessionGuardedRecord> SessionLock;
Guarded<GraphHistoryRecord> GraphLock;

std::atomic<Handle> hMain{0};
std::atomic<Handle> hComm{0};
std::atomic<Handle> hGraph{0};
std::atomic<Handle> hDiscovery{0};
std::atomic<Handle> hPlacement{0};

UnitRecord Unit;
PublishedRecord Published;
WantedRecord Wanted;
SessionMailboxSlot Mailbox;

namespace {
// The wake-up is a futex on a 32-bit count of the notifications: a waiter
// passes the count it read before its last look, so a notification from then
// on ends the wait at once (the kernel compares before it sleeps). The 64-bit
// generation is counted next to it for the callers.
std::atomic<std::uint64_t> sessionWorkGeneration{0};
std::atomic<std::uint32_t> sessionWorkWord{0};
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)
                  && std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");
// Waiters between announcing themselves and leaving the wait. All accesses
// are sequentially consistent: a notifier counts the word and then reads this
// count; a waiter counts itself here and then reads the word. In the single
// order of these four operations either the waiter's read of the word comes
// after the notifier's count (it sees the new value: its checks see the
// change and the kernel does not let it sleep), or the notifier's read of
// this count comes after the waiter's announcement (it sees a waiter and
// wakes). So the wake can be left out while nobody waits.
std::atomic<int> sessionWorkWaiters{0};

void futexWait(std::uint32_t expected, int ms)
{
    timespec timeout{};
    timeout.tv_sec = ms / 1000;
    timeout.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // EINTR, EAGAIN (the word has changed already) and ETIMEDOUT all end the
    // wait; the caller's next pass looks at everything anyway.
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&sessionWorkWord), FUTEX_WAIT_PRIVATE, expected, &timeout,
              nullptr, 0);
}

void futexWakeAll()
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&sessionWorkWord), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
              nullptr, 0);
}
}   // namespace

void NotifySessionWork()
{
    // The caller's change comes before both counts: a waiter that reads
    // either new count sees the change too.
    sessionWorkGeneration.fetch_add(1, std::memory_order_seq_cst);
    sessionWorkWord.fetch_add(1, std::memory_order_seq_cst);
    if (sessionWorkWaiters.load(std::memory_order_seq_cst) > 0)
        futexWakeAll();
}

std::uint64_t SessionWorkGeneration()
{
    return sessionWorkGeneration.load(std::memory_order_acquire);
}

void WaitForSessionWork(int ms, std::uint64_t since, const std::function<bool()> &ready)
{
    if (ms <= 0)
        return;
    sessionWorkWaiters.fetch_add(1, std::memory_order_seq_cst);
    // Read before the checks: a notification after this read changes the
    // word, and the wait below then returns at once.
    const std::uint32_t expected = sessionWorkWord.load(std::memory_order_seq_cst);
    if (sessionWorkGeneration.load(std::memory_order_acquire) == since && !ready()) {
        // One notification ends the wait: the caller's next pass looks at
        // everything anyway.
        futexWait(expected, ms);
        // Orders what the notifier changed before this thread's next looks
        // (the kernel's wake-up is no ordering the language knows of).
        (void)sessionWorkWord.load(std::memory_order_acquire);
    }
    sessionWorkWaiters.fetch_sub(1, std::memory_order_seq_cst);
}
CommRecord Comm;
SessionRecord Session;
SettingsRecord Settings;
ColoursRecord Colours;
WebRecord Web;
GraphRecord Graph;
GuiThreadOnly<StatsRecord> Stats;
GuiThreadOnly<ProgramStateRecord> ProgramState;
GuiThreadOnly<WindowsRecord> Windows;
FoldersRecord Folders;
QString UdpLogLine;

const QString IniFileName = QStringLiteral("UlvoPSUvex.ini");

void GraphHistoryPush(const GraphPoint &p)
{
    WithGraphLock([&p](GraphHistoryRecord &locked) {
        locked.GraphHistory.push(p);
        ++locked.GraphCount;
    });
}

void GraphHistoryClear()
{
    WithGraphLock([](GraphHistoryRecord &locked) {
        locked.GraphHistory.clear();
        locked.GraphCount = 0;
    });
}

namespace {

// The start values that the start-up computes rather than declares.
void SetStartValues()
{
    Session.FilterA = 0.03;
    Session.FilterB = 1.0 - Session.FilterA.load();
    Session.CurrentFilter = false;
    Folders.AppStartTime = NowDateTime();
    Folders.AppStartTick = TickMs();
    Windows->PositionFixed = false;
    Windows->TitleGiven = false;
    Windows->PeerLeft = 0;
    Session.GraphAddEvery = 10;
}

}   // namespace

void InitSharedState()
{
    hMain = 0;
    hComm = 0;
    hPlacement = 0;
    SetStartValues();
}

void ResetSharedState()
{
    WithSessionLock([](SessionGuardedRecord &locked) { locked = SessionGuardedRecord{}; });
    Unit = UnitRecord{};
    Published = PublishedRecord{};
    Wanted = WantedRecord{};
    *Mailbox = SessionMailbox{};
    Comm = CommRecord{};
    Session = SessionRecord{};
    Settings = SettingsRecord{};
    Colours = ColoursRecord{};
    Web = WebRecord{};
    GraphHistoryClear();
    Graph = GraphRecord{};
    *Stats = StatsRecord{};
    *ProgramState = ProgramStateRecord{};
    *Windows = WindowsRecord{};
    Folders = FoldersRecord{};
    UdpLogLine.clear();
    // The folders and the poll timing as the start computes them, then the
    // start values of this unit.
    InitDirectories();
    SetStartValues();
}
