// The shared state: the reset to the start values, records copied with their
// atomics, the mailbox's post and take, the session's wait for work, the graph
// history, and the guards: the locked records reachable only through their
// lock, consistent copies, and the checks of the GUI-thread-only records and
// of the locks' use.
#include "core/router.h"
#include "core/shared_state.h"

#include <QProcess>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------
// What can no longer be named: the guarded fields left their old records, the
// locks give their records only to with() and copy(), and the GUI-thread-only
// records only to -> and *.
// ---------------------------------------------------------------------------
#define VARDIX_MEMBER_CONCEPT(Name)                                                                                    \
    template <typename R>                                                                                              \
    concept Has##Name = requires(R & r)                                                                                \
    {                                                                                                                  \
        r.Name;                                                                                                        \
    };
VARDIX_MEMBER_CONCEPT(IdnText)
VARDIX_MEMBER_CONCEPT(PudText)
VARDIX_MEMBER_CONCEPT(SerialText)
VARDIX_MEMBER_CONCEPT(InterfacesText)
VARDIX_MEMBER_CONCEPT(SeqCatalog)
VARDIX_MEMBER_CONCEPT(SeqName)
VARDIX_MEMBER_CONCEPT(SessionValues)
VARDIX_MEMBER_CONCEPT(SessionWork)
VARDIX_MEMBER_CONCEPT(MacroReply)
VARDIX_MEMBER_CONCEPT(MacroCommand)
VARDIX_MEMBER_CONCEPT(SeqState)
VARDIX_MEMBER_CONCEPT(SeqStep)
VARDIX_MEMBER_CONCEPT(GraphHistory)
VARDIX_MEMBER_CONCEPT(GraphCount)
VARDIX_MEMBER_CONCEPT(m_record)
VARDIX_MEMBER_CONCEPT(m_mutex)
VARDIX_MEMBER_CONCEPT(m_value)
VARDIX_MEMBER_CONCEPT(StatCount)
VARDIX_MEMBER_CONCEPT(MainShown)
VARDIX_MEMBER_CONCEPT(ProgramFile)
VARDIX_MEMBER_CONCEPT(PendingCmd)
#undef VARDIX_MEMBER_CONCEPT

using UnitType = decltype(Unit);
static_assert(
    !HasIdnText<
        UnitType> && !HasPudText<UnitType> && !HasSerialText<UnitType> && !HasInterfacesText<UnitType> && !HasSeqCatalog<UnitType> && !HasSeqName<UnitType>);
static_assert(!HasSessionValues<
                  decltype(Published)> && !HasSessionWork<decltype(Published)> && !HasMacroReply<decltype(Published)>);
static_assert(!HasMacroCommand<decltype(Wanted)>);
static_assert(!HasSeqState<decltype(Comm)> && !HasSeqStep<decltype(Comm)>);
static_assert(!HasGraphHistory<decltype(Graph)> && !HasGraphCount<decltype(Graph)>);

// The locks hold the fields, but give them to nobody who does not take them.
static_assert(
    HasIdnText<SessionGuardedRecord> && HasSeqStep<SessionGuardedRecord> && HasSessionWork<SessionGuardedRecord>);
static_assert(HasGraphHistory<GraphHistoryRecord> && HasGraphCount<GraphHistoryRecord>);
template <typename G>
concept GivesRecordWithoutLock = HasIdnText<G> || HasGraphCount<G> || Hasm_record<G> || Hasm_mutex<G> || requires(G &g)
{
    g.operator->();
} || requires(G &g)
{
    *g;
} || std::is_copy_constructible_v<G> || std::is_copy_assignable_v<G>;
static_assert(!GivesRecordWithoutLock<decltype(SessionLock)>);
static_assert(!GivesRecordWithoutLock<decltype(GraphLock)>);
static_assert(!HasGraphCount<GraphHistoryArray> && !HasGraphCount<GraphHistoryRing>);

// The GUI-thread-only records: no field by a dot, and no raw value.
static_assert(
    !HasStatCount<
        decltype(Stats)> && !HasMainShown<decltype(Windows)> && !HasProgramFile<decltype(ProgramState)> && !HasPendingCmd<decltype(Mailbox)> && !Hasm_value<decltype(Stats)>);
static_assert(requires {
    Stats->StatCount;
    Windows->MainShown;
    ProgramState->ProgramFile;
    Mailbox->PendingCmd;
    Mailbox.Writes();
});

namespace {

// The k-th point pushed (from 0): every field differs from every other
// point's and from the other fields, and none is zero.
GraphPoint PushedPoint(int k)
{
    return GraphPoint{45000.0 + k, 1.0 + k, 100000.0 + k, 200000.0 + k, 300000.0 + k};
}

bool SamePoint(const GraphPoint &a, const GraphPoint &b)
{
    return a.Time == b.Time && a.Volt == b.Volt && a.Amp == b.Amp && a.Pow == b.Pow && a.Res == b.Res;
}

// What index i holds after `pushes` pushes from a cleared history.
GraphPoint ExpectedAt(int pushes, int i)
{
    return i < pushes ? PushedPoint(pushes - 1 - i) : GraphPoint{};
}

// The whole history record, copied out under its lock.
std::unique_ptr<GraphHistoryRecord> PushedHistory(int pushes)
{
    GraphHistoryClear();
    for (int k = 0; k < pushes; ++k)
        GraphHistoryPush(PushedPoint(k));
    auto history = std::make_unique<GraphHistoryRecord>();
    WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
    return history;
}

// Off-GUI-thread accesses reported to the test's handler.
std::atomic<int> offThreadAccesses{0};
void CountOffThreadAccess()
{
    ++offThreadAccesses;
}

// The child processes that break a rule on purpose (debug builds abort).
const char *const NestedLocksChild = "--nested-locks-child";
const char *const SyncCallLockedChild = "--sync-call-locked-child";
const char *const OffGuiThreadChild = "--off-gui-thread-child";

int RuleBreakingChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *mode = argv[1];
    if (std::strcmp(mode, NestedLocksChild) == 0) {
        WithSessionLock([] { WithGraphLock([] {}); });
    } else if (std::strcmp(mode, SyncCallLockedChild) == 0) {
        WithGraphLock([] { Router::syncCall([] {}); });
    } else {
        std::thread worker([] { ++Stats->StatCount; });
        worker.join();
    }
    return 0;
}

}   // namespace

class TestSharedState : public QObject
{
    Q_OBJECT

private slots:
    void resetGivesTheStartValues()
    {
        const Handle ownMain = hMain;
        hMain = 0x4242;
        Unit.MaxVolt = 60;
        WithSessionLock([](SessionGuardedRecord &locked) {
            locked.IdnText = QStringLiteral("Duvav,PSC-ETH");
            locked.SessionWork.RunSeconds = 42;
            locked.SeqState = 3;
        });
        Unit.SessionOnline = true;
        Wanted.SetpointVolt = 12.5;
        Wanted.DioOutWanted = 5;
        Mailbox->Post(CMD_SEND_CHECKED, QStringLiteral("outp 1"));
        Comm.RecvTimeout = 300;
        Session.PollInterval = 7;
        Session.FilterA = 0.5;
        Settings.AllowPudColour = false;
        Settings.InitString[2] = QStringLiteral("*rst");
        Colours.ColourVolt = 0xFF6040;
        Colours.BarColour = 0x123456;
        Web.WebStatusText = QStringLiteral("old");
        GraphHistoryPush(GraphPoint{1, 2, 3, 4, 5});
        Graph.GraphPaused = true;
        Stats->StatCount = 99;
        ProgramState->ProgramFile = QStringLiteral("x.time");
        Windows->MainShown = true;
        Windows->StartPicturePending = false;
        Folders.DataDir = QStringLiteral("/nowhere/");
        Folders.AppStartTick = -5;
        UdpLogLine = QStringLiteral("line");

        ResetSharedState();

        QCOMPARE(Unit.MaxVolt.load(), 0.0);
        QVERIFY(SessionLockedCopy().IdnText.isEmpty());
        QCOMPARE(SessionLockedCopy().SessionWork.RunSeconds, 0);
        QCOMPARE(SessionLockedCopy().SeqState, 0);
        QVERIFY(!Unit.SessionOnline);
        QCOMPARE(Wanted.SetpointVolt.load(), 0.0);
        QCOMPARE(Wanted.DioOutWanted.load(), 0);
        QCOMPARE(Mailbox->PendingCmd, int(CMD_POLL));
        QVERIFY(Mailbox->PendingCmdText.isEmpty());
        QCOMPARE(Comm.RecvTimeout.load(), 1000);
        QCOMPARE(Comm.PsuPort.load(), 8462);
        QCOMPARE(Session.PollInterval.load(), 86);
        QCOMPARE(Session.IdleSleep.load(), 10);
        QCOMPARE(Session.GraphAddEvery.load(), 10);
        QCOMPARE(Session.FilterA.load(), 0.03);
        QCOMPARE(Session.FilterB.load(), 1.0 - 0.03);
        QVERIFY(Settings.AllowPudColour);
        QVERIFY(Settings.InitString[2].isEmpty());
        QCOMPARE(Colours.ColourVolt, 0x804000);
        QCOMPARE(Colours.BarColour.load(), clDefault);
        QVERIFY(Web.WebStatusText.isEmpty());
        QCOMPARE(WithGraphLock([](const GraphHistoryRecord &locked) { return locked.GraphCount; }), 0);
        QCOMPARE(WithGraphLock([](const GraphHistoryRecord &locked) { return locked.GraphHistory[0].Volt; }), 0.0);
        QVERIFY(!Graph.GraphPaused);
        QCOMPARE(Stats->StatCount, 0);
        QVERIFY(ProgramState->ProgramFile.isEmpty());
        QVERIFY(!Windows->MainShown);
        QVERIFY(Windows->StartPicturePending);
        QVERIFY(Folders.DataDir.endsWith(QStringLiteral("Ulvo Norvane Service/PSU Vexal/")));
        QVERIFY(Folders.AppStartTime > 0);
        QVERIFY(Folders.AppStartTick > 0);   // taken with the start time
        QVERIFY(UdpLogLine.isEmpty());
        // The windows' handles belong to the windows that exist.
        QCOMPARE(hMain.load(), Handle(0x4242));
        hMain = ownMain;
    }

    void recordsCopyTheirAtomics()
    {
        UnitRecord a;
        a.MaxVolt = 30;
        a.IsCpModel = true;
        UnitRecord b;
        b = a;
        QCOMPARE(b.MaxVolt.load(), 30.0);
        QVERIFY(b.IsCpModel);
        a.MaxVolt = 10;   // a copy, not a reference
        QCOMPARE(b.MaxVolt.load(), 30.0);
        // A record with a text beside its atomics.
        WebRecord c;
        c.WebStatusText = QStringLiteral("Bench 3");
        c.WebError = 7;
        WebRecord d;
        d = c;
        QCOMPARE(d.WebStatusText, QStringLiteral("Bench 3"));
        QCOMPARE(d.WebError.load(), 7);
    }

    void mailboxPostAndTake_data()
    {
        QTest::addColumn<bool>("autoOff");
        QTest::addColumn<int>("left");
        QTest::newRow("measuring") << false << int(CMD_POLL);
        QTest::newRow("automatic measuring off") << true << int(CMD_IDLE);
    }
    void mailboxPostAndTake()
    {
        QFETCH(bool, autoOff);
        QFETCH(int, left);
        SessionMailbox box;
        QVERIFY(!box.HoldsCommand());
        box.Post(CMD_SEND, QStringLiteral("outp 0"));
        box.Post(CMD_SEND_CHECKED, QStringLiteral("outp 1"));   // the last one wins
        QVERIFY(box.HoldsCommand());
        const SessionMailbox::Request r = box.Take(autoOff);
        QCOMPARE(r.command, int(CMD_SEND_CHECKED));
        QCOMPARE(r.text, QStringLiteral("outp 1"));
        QCOMPARE(box.PendingCmd, left);
        QVERIFY(!box.HoldsCommand());
        box.Post(CMD_MACRO);   // a request without a text keeps the text
        QCOMPARE(box.PendingCmdText, QStringLiteral("outp 1"));
        box.Clear();
        QCOMPARE(box.PendingCmd, int(CMD_NONE));
        QVERIFY(!box.HoldsCommand());
    }

    // The session's wait for work: what ends it at once, and how long it
    // lasts when nothing does.
    void waitForSessionWork_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("ends");   // ends long before waitMs
        QTest::newRow("notified from another thread") << 60000 << "notify" << true;
        QTest::newRow("a waking store from another thread") << 60000 << "store" << true;
        QTest::newRow("generation read before a notification") << 60000 << "stale" << true;
        QTest::newRow("ready at once") << 60000 << "ready" << true;
        QTest::newRow("no time to wait") << 0 << "none" << true;
        QTest::newRow("nothing happens") << 250 << "none" << false;
    }
    void waitForSessionWork()
    {
        QFETCH(int, waitMs);
        QFETCH(QString, what);
        QFETCH(bool, ends);
        SessionWakingAtomic<bool> flag{false};
        const std::uint64_t since = SessionWorkGeneration();
        if (what == QLatin1String("stale"))
            NotifySessionWork();
        else if (what == QLatin1String("ready"))
            flag = true;
        std::thread other;
        if (what == QLatin1String("notify") || what == QLatin1String("store"))
            other = std::thread([&what, &flag] {
                // Mostly after the waiter has gone to sleep; earlier must end
                // the wait just as well.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (what == QLatin1String("notify"))
                    NotifySessionWork();
                else
                    flag = true;
            });
        QElapsedTimer timer;
        timer.start();
        WaitForSessionWork(waitMs, since, [&flag] { return flag.load(); });
        const qint64 took = timer.elapsed();
        if (other.joinable())
            other.join();
        if (ends) {
            QVERIFY2(took < 20000, qPrintable(QString::number(took)));
        } else {
            QVERIFY2(took >= waitMs - 1, qPrintable(QString::number(took)));
            QVERIFY2(took < waitMs + 20000, qPrintable(QString::number(took)));
        }
    }

    void graphHistoryNewestFirst()
    {
        ResetSharedState();
        for (int i = 1; i <= 3; ++i)
            GraphHistoryPush(GraphPoint{double(i), double(i), 0, 0, 0});
        const auto history = std::make_unique<GraphHistoryRecord>();
        WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
        QCOMPARE(history->GraphCount, 3);
        QCOMPARE(history->GraphHistory[0].Volt, 3.0);
        QCOMPARE(history->GraphHistory[2].Volt, 1.0);
        GraphHistoryClear();
        WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
        QCOMPARE(history->GraphCount, 0);
        QCOMPARE(history->GraphHistory[0].Volt, 0.0);
    }

    // Pushes through the session's push: index 0 the newest, each older
    // point one index further back, the points past the last index gone,
    // zero where nothing was pushed yet; the count goes on past the size.
    void graphHistoryPushes_data()
    {
        QTest::addColumn<int>("pushes");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("fewer") << 300;
        QTest::newRow("one short of the size") << GraphHistorySize - 1;
        QTest::newRow("the size") << GraphHistorySize;
        QTest::newRow("one over") << GraphHistorySize + 1;
        QTest::newRow("twice the size less one") << 2 * GraphHistorySize - 1;
        QTest::newRow("many times over") << 6 * GraphHistorySize + 4321;
    }

    void graphHistoryPushes()
    {
        QFETCH(int, pushes);
        ResetSharedState();
        const auto history = PushedHistory(pushes);
        QCOMPARE(history->GraphCount, qint64(pushes));
        const GraphHistoryRing &ring = history->GraphHistory;
        for (int i = 0; i < GraphHistorySize; ++i) {
            if (!SamePoint(ring[i], ExpectedAt(pushes, i)))
                QFAIL(qPrintable(QStringLiteral("index %1: volt %2, expected %3")
                                     .arg(i)
                                     .arg(ring[i].Volt)
                                     .arg(ExpectedAt(pushes, i).Volt)));
        }
        // The whole range in one copy reads the same.
        std::vector<GraphPoint> all(GraphHistorySize);
        ring.copyOut(0, GraphHistorySize, all.data());
        for (int i = 0; i < GraphHistorySize; ++i)
            QVERIFY2(SamePoint(all[std::size_t(i)], ExpectedAt(pushes, i)), qPrintable(QString::number(i)));
        // A cleared history starts again at index 0 (and the same pushes
        // give the same history).
        GraphHistoryClear();
        WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
        QCOMPARE(history->GraphCount, 0);
        for (int i = 0; i < GraphHistorySize; ++i)
            QVERIFY2(SamePoint(history->GraphHistory[i], GraphPoint{}), qPrintable(QString::number(i)));
        GraphHistoryPush(PushedPoint(7));
        WithGraphLock([&history](const GraphHistoryRecord &locked) { *history = locked; });
        QCOMPARE(history->GraphCount, 1);
        QVERIFY(SamePoint(history->GraphHistory[0], PushedPoint(7)));
        QVERIFY(SamePoint(history->GraphHistory[1], GraphPoint{}));
        QVERIFY(SamePoint(history->GraphHistory[GraphHistorySize - 1], GraphPoint{}));
    }

    // A range of indices copied out: the points of those indices in order,
    // nothing written outside the range, whether or not the range runs
    // across the end of the ring's storage (wraps).
    void graphHistoryRangeCopy_data()
    {
        QTest::addColumn<int>("pushes");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("wraps");
        const int S = GraphHistorySize;
        // S + 100 pushes: index 100 lies at the storage's start.
        QTest::newRow("wrapping in the middle") << S + 100 << 50 << 150 << true;
        QTest::newRow("wrapping, one each side") << S + 100 << 99 << 101 << true;
        QTest::newRow("up to the wrap") << S + 100 << 0 << 100 << false;
        QTest::newRow("from the wrap") << S + 100 << 100 << 526 << false;
        QTest::newRow("the whole, wrapping") << S + 100 << 0 << S << true;
        QTest::newRow("the oldest, wrapping") << S + 100 << S - 426 << S << false;
        QTest::newRow("empty at the wrap") << S + 100 << 100 << 100 << false;
        // Index S - 1 at the storage's start: only the last index is past it.
        QTest::newRow("last index alone past the wrap") << 2 * S - 1 << S - 426 << S << true;
        // S pushes: index 0 at the storage's start, nothing wraps.
        QTest::newRow("the whole, not wrapping") << S << 0 << S << false;
        QTest::newRow("a window, not wrapping") << 3 * S << 1 << 427 << false;
        // Fewer pushes than the size: the wrap just past the oldest point.
        QTest::newRow("short history, up to the wrap") << 300 << 0 << 300 << false;
        QTest::newRow("short history and zeros") << 300 << 200 << 700 << true;
    }

    void graphHistoryRangeCopy()
    {
        QFETCH(int, pushes);
        QFETCH(int, first);
        QFETCH(int, end);
        QFETCH(bool, wraps);
        ResetSharedState();
        const auto history = PushedHistory(pushes);
        const GraphHistoryRing &ring = history->GraphHistory;
        // The row describes the ring it makes: index Size - head lies at
        // the storage's start.
        const int wrapIndex = ring.head() == 0 ? GraphHistorySize : GraphHistorySize - ring.head();
        QCOMPARE(first < wrapIndex && end > wrapIndex, wraps);

        const GraphPoint guard{-1, -2, -3, -4, -5};
        constexpr int Margin = 3;
        std::vector<GraphPoint> out(std::size_t(end - first + 2 * Margin), guard);
        ring.copyOut(first, end, out.data() + Margin);
        for (int j = 0; j < Margin; ++j) {
            QVERIFY(SamePoint(out[std::size_t(j)], guard));
            QVERIFY(SamePoint(out[out.size() - 1 - std::size_t(j)], guard));
        }
        for (int i = first; i < end; ++i) {
            const GraphPoint &got = out[std::size_t(i - first + Margin)];
            QVERIFY2(SamePoint(got, ExpectedAt(pushes, i)), qPrintable(QStringLiteral("index %1").arg(i)));
            QVERIFY(SamePoint(got, ring[i]));
        }
    }

    // Every field of the session's locked record goes in through
    // WithSessionLock and comes out through it, through the whole copy and
    // through the copy of the published values; what f returns is returned.
    void sessionRecordThroughItsLock()
    {
        ResetSharedState();
        const int returned = WithSessionLock([](SessionGuardedRecord &locked) {
            locked.IdnText = QStringLiteral("Duvav,PSC-ETH,1234,P0201");
            locked.PudText = QStringLiteral("Bench 1 ");
            locked.SerialText = QStringLiteral("1234");
            locked.InterfacesText = QStringLiteral("DIO;");
            locked.SeqCatalog = QStringLiteral("Charge\n");
            locked.SeqName = QStringLiteral("Charge");
            locked.SessionValues.MeasVolt = 12.5;
            locked.SessionWork.MeasVolt = 13.5;
            locked.MacroReply = QStringLiteral("reply");
            locked.MacroCommand = QStringLiteral("*idn?");
            locked.SeqState = 3;
            locked.SeqStep = 7;
            return 5;
        });
        QCOMPARE(returned, 5);
        const SessionGuardedRecord copy = SessionLockedCopy();
        QCOMPARE(copy.IdnText, QStringLiteral("Duvav,PSC-ETH,1234,P0201"));
        QCOMPARE(copy.PudText, QStringLiteral("Bench 1 "));
        QCOMPARE(copy.SerialText, QStringLiteral("1234"));
        QCOMPARE(copy.InterfacesText, QStringLiteral("DIO;"));
        QCOMPARE(copy.SeqCatalog, QStringLiteral("Charge\n"));
        QCOMPARE(copy.SeqName, QStringLiteral("Charge"));
        QCOMPARE(copy.SessionValues.MeasVolt, 12.5);
        QCOMPARE(copy.SessionWork.MeasVolt, 13.5);
        QCOMPARE(copy.MacroReply, QStringLiteral("reply"));
        QCOMPARE(copy.MacroCommand, QStringLiteral("*idn?"));
        QCOMPARE(copy.SeqState, 3);
        QCOMPARE(copy.SeqStep, 7);
        QCOMPARE(SessionValuesCopy().MeasVolt, 12.5);
        QCOMPARE(WithSessionLock([](const SessionGuardedRecord &locked) { return locked.SeqStep; }), 7);
        // A copy is a copy: changing the record later leaves it as it was.
        WithSessionLock([](SessionGuardedRecord &locked) { locked.SeqName = QStringLiteral("Discharge"); });
        QCOMPARE(copy.SeqName, QStringLiteral("Charge"));
        QCOMPARE(SessionLockedCopy().SeqName, QStringLiteral("Discharge"));
        // A call without the record runs holding the lock as well.
        bool ran = false;
        WithSessionLock([&ran] { ran = GuardedLockHeld(); });
        QVERIFY(ran);
        QVERIFY(!GuardedLockHeld());
    }

    // A writer thread keeps changing every field to one number per change
    // while this thread copies: each copy shows a single change, never a mix.
    void copiesAreConsistent()
    {
        ResetSharedState();
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::thread writer([&] {
            for (int i = 1; !stop; ++i) {
                const QString text = QString::number(i);
                WithSessionLock([&](SessionGuardedRecord &locked) {
                    locked.IdnText = text;
                    locked.SessionValues.MeasVolt = i;
                    locked.SessionValues.RunSeconds = i;
                    locked.SessionWork.MeasAmp = i;
                    locked.MacroReply = text;
                    locked.SeqState = i;
                    locked.SeqStep = i;
                });
                written = i;
            }
        });
        // Many copies, and many changes made while they are taken.
        while (written < 1)
            std::this_thread::yield();
        const int first = written;
        int mixed = 0;
        int seen = first;
        for (int n = 0; n < 200000 || seen - first < 20000; ++n) {
            const SessionGuardedRecord c = SessionLockedCopy();
            const int i = c.SeqState;
            if (c.IdnText != (i ? QString::number(i) : QString()) || c.SessionValues.MeasVolt != i
                || c.SessionValues.RunSeconds != i || c.SessionWork.MeasAmp != i || c.MacroReply != c.IdnText
                || c.SeqStep != i)
                ++mixed;
            const SessionValuesRec v = SessionValuesCopy();
            if (v.MeasVolt != v.RunSeconds)
                ++mixed;
            seen = written;
        }
        stop = true;
        writer.join();
        QVERIFY(seen - first >= 20000);   // the writer did run beside the copies
        QCOMPARE(mixed, 0);
    }

    // Each access to a GUI-thread-only record from another thread is
    // reported (in debug builds), the mailbox's write count is not, and no
    // access on this thread is.
    void offGuiThreadAccessIsReported()
    {
#ifdef QT_NO_DEBUG
        QSKIP("only debug builds check the thread");
#else
        ResetSharedState();
        offThreadAccesses = 0;
        const GuiThreadViolationHandler before = SetGuiThreadViolationHandler(CountOffThreadAccess);
        std::uint64_t writes = 0;
        std::thread worker([&writes] {
            ++Stats->StatCount;
            (void)Windows->MainShown;
            (void)ProgramState->ProgramFile;
            (void)Comm.LogBuffer->size();
            (void)Mailbox->PendingCmd;
            writes = Mailbox.Writes();
        });
        worker.join();
        const int offThread = offThreadAccesses;
        Stats->StatCount = 0;
        (void)*Windows;
        Mailbox->Post(CMD_POLL);
        SetGuiThreadViolationHandler(before);
        QCOMPARE(offThread, 5);
        QCOMPARE(offThreadAccesses.load(), 5);
        QCOMPARE(writes, Mailbox.Writes() - 1);
#endif
    }

    // Breaking a rule stops a debug build with the rule's message: a second
    // guarded lock taken while one is held, a synchronised call made holding
    // one, and a GUI-thread-only record touched from another thread with no
    // handler set.
    void brokenRulesStopDebugBuilds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("both locks") << QString::fromLatin1(NestedLocksChild)
                                    << QStringLiteral("a second guarded lock taken");
        QTest::newRow("synchronised call") << QString::fromLatin1(SyncCallLockedChild)
                                           << QStringLiteral("a synchronised call made holding a guarded lock");
        QTest::newRow("off the GUI thread")
            << QString::fromLatin1(OffGuiThreadChild) << QStringLiteral("touched off the application's thread");
    }
    void brokenRulesStopDebugBuilds()
    {
#ifdef QT_NO_DEBUG
        QSKIP("only debug builds check the rules");
#else
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {mode});
        QVERIFY(child.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(err.contains(message), qPrintable(err));
#endif
    }
};

int main(int argc, char **argv)
{
    if (argc > 1
        && (std::strcmp(argv[1], NestedLocksChild) == 0 || std::strcmp(argv[1], SyncCallLockedChild) == 0
            || std::strcmp(argv[1], OffGuiThreadChild) == 0))
        return RuleBreakingChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSharedState test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shared_state.moc"
