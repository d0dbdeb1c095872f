#include "core/shared_state.h"

#include "core/delay.h"
#include "core/folders.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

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
// Standard rather than Qt's: ThreadSanitizer sees through these.
std::mutex sessionWorkLock;
std::condition_variable sessionWorkCond;
std::atomic<std::uint64_t> sessionWorkGeneration{0};
}   // namespace

void NotifySessionWork()
{
    // Counting under the lock orders the caller's change with a waiter that
    // has just checked: it either sees the new count or is already waiting.
    {
        std::lock_guard<std::mutex> lock(sessionWorkLock);
        sessionWorkGeneration.fetch_add(1, std::memory_order_release);
    }
    sessionWorkCond.notify_all();
}

std::uint64_t SessionWorkGeneration()
{
    return sessionWorkGeneration.load(std::memory_order_acquire);
}

void WaitForSessionWork(int ms, std::uint64_t since, const std::function<bool()> &ready)
{
    std::unique_lock<std::mutex> lock(sessionWorkLock);
    if (ms <= 0 || sessionWorkGeneration.load(std::memory_order_relaxed) != since || ready())
        return;
    // One notification ends the wait: the caller's next pass looks at
    // everything anyway.
    sessionWorkCond.wait_for(lock, std::chrono::milliseconds(ms));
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
