// The measurement sample buffer of the main window and its flushes.
//
// While a unit is connected, every SaveMeasEvery seconds one shown
// measurement is stored (3601 places). The buffer is handed to a writer
// thread (TSaveLogTH, one per flush) 66 s after a session is ready and then
// every 300 s, whenever it is full, on disconnection and on a click on the
// output indicator.
//
//  * SampleCollector: the buffer and its timing, no I/O (ticks are given).
//  * DecideSave: whether a save may start, as the codes -1 .. -4 / 1.
//  * MeasurementRecorder: the GUI-thread side that ties them to the writer
//    threads, the communication log, the status bar and the warning box
//    through hooks that the main window connects.
#pragma once

#include "core/shared_state.h"
#include "recording/measurement_file.h"

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Codes of a save
// ---------------------------------------------------------------------------
enum SaveCode : int {
    SaveStarted = 1,       // a writer was started
    SaveWriterBusy = -1,   // a writer still runs
    SaveDisabled = -2,     // SaveMeasEvery < 0
    SaveTooEarly = -3,     // less than 51.84 s since the application started
    SaveTooFew = -4,       // fewer than 3 samples (or none at all for a forced save)
    SaveNoWriter = -5,     // no writer thread could be started: the samples stay in the buffer
};

inline constexpr std::int64_t SaveMinAgeMs = 51840;   // 0.0006 days
inline constexpr std::int64_t FlushIntervalMs = 300000;
inline constexpr std::int64_t FirstFlushAfterReadyMs = 66000;

struct SaveInputs {
    std::int32_t saveMeasEvery = 0;
    std::int64_t msSinceStart = 0;   // on the monotonic clock
    int lastIndex = -1;              // last stored index, -1 = empty
    bool writerBusy = false;
    // A forced save (full buffer, disconnection) skips the age and the
    // three-samples tests; it still needs one sample.
    bool force = false;
};

// The tests in the order -2, -3, -4, -1; SaveStarted when all pass.
int DecideSave(const SaveInputs &in);

// " Writing data to measurement file " + the code.
QString MeasurementStatusText(int code);

// ---------------------------------------------------------------------------
// The buffer
// ---------------------------------------------------------------------------
class SampleCollector
{
public:
    static constexpr int Capacity = SampleBufferSize;   // 3601

    enum class Admit { NotDue, Stored, Dropped };

    // A sample is due when saveMeasEvery seconds have passed since the last
    // one (64-bit arithmetic).
    bool due(std::int64_t tick, std::int32_t saveMeasEvery) const
    {
        return tick >= m_lastSampleTick + static_cast<std::int64_t>(saveMeasEvery) * 1000;
    }

    // Takes a due sample: the place is checked before anything is stored.
    // When all places are taken the sample is dropped and counted. Returns
    // NotDue without touching anything when it is not due.
    Admit add(std::int64_t tick, std::int32_t saveMeasEvery, const MeasurementSample &sample);

    bool full() const { return m_index >= Capacity - 1; }
    bool empty() const { return m_index < 0; }
    int lastIndex() const { return m_index; }
    int size() const { return m_index + 1; }
    const MeasurementSample &at(int i) const { return m_buffer[static_cast<std::size_t>(i)]; }

    bool deadlinePassed(std::int64_t tick) const { return m_flushDeadline < tick; }
    std::int64_t flushDeadline() const { return m_flushDeadline; }
    void renewDeadline(std::int64_t tick) { m_flushDeadline = tick + FlushIntervalMs; }

    // A session became ready: the first flush falls due 66 s later, and
    // whatever is still stored is discarded. Returns the discarded count.
    int sessionReady(std::int64_t tick);

    // Hands the stored samples over (oldest first) and empties the buffer.
    std::vector<MeasurementSample> take();
    // A copy of the stored samples (oldest first); the buffer keeps them.
    std::vector<MeasurementSample> stored() const;
    // Empties the buffer (what take() does after its copy).
    void clear();

    // Samples dropped since the buffer was last handed over, and in all.
    std::int64_t droppedSinceTake() const { return m_dropped; }
    std::int64_t droppedTotal() const { return m_droppedTotal; }
    std::int64_t storedTotal() const { return m_storedTotal; }

private:
    SampleBufferArray m_buffer{};
    int m_index = -1;
    std::int64_t m_lastSampleTick = 0;
    std::int64_t m_flushDeadline = 0;
    std::int64_t m_dropped = 0;
    std::int64_t m_droppedTotal = 0;
    std::int64_t m_storedTotal = 0;
};

// ---------------------------------------------------------------------------
// The GUI-thread side
// ---------------------------------------------------------------------------

// Where a save goes and what its header says; the main window copies the
// identity texts under SessionLock when it is asked.
struct SaveTarget {
    QString dataDir;   // ends with "/"
    bool dirForSN = false;
    QString serialText;
    QString windowTitle;
    QString idn;
    QString pud;
    TDateTime appStartTime = 0;
};

// A writer's report to its recorder: posted from the writer's thread.
class WriterReportEvent : public QEvent
{
public:
    explicit WriterReportEvent(int writerSerial) : QEvent(Type()), serial(writerSerial) {}
    static QEvent::Type Type();
    const int serial;
};

class MeasurementRecorder : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> connected;   // the connect item's Tag is 1
        std::function<std::int32_t()> saveMeasEvery;
        std::function<SaveTarget()> target;
        std::function<void(const QString &)> log;      // communication log
        std::function<void(const QString &)> status;   // main status bar
        std::function<void(const QString &)> warn;     // warning box
        std::function<std::int64_t()> tick;            // monotonic ms (default TickMs)
        std::function<TDateTime()> now;                // local date-time (default NowDateTime)
        // Starts the writer of one batch (default: a TSaveLogTH); throws
        // when no thread can be started.
        std::function<std::unique_ptr<TSaveLogTH>(MeasurementBatch, std::function<void()>)> newWriter;
    };

    // appStartTick: the monotonic tick at which the application started.
    MeasurementRecorder(Hooks hooks, std::int64_t appStartTick, QObject *parent = nullptr);
    // Waits for running writers (they never wait for this thread).
    ~MeasurementRecorder() override;

    // For every shown measurement while SaveMeasEvery >= 0.
    void AddMeasurementSample(std::uint32_t status, double volt, double amp);
    // Renews the 300 s deadline, saves and shows the code in the status bar.
    int FlushMeasurements(bool force = false);
    // Hands the buffer to a new writer; the code says why not otherwise.
    int SaveMeasurements(bool force = false);
    // On disconnection: every stored sample goes out, whatever the age and
    // count thresholds. The samples leave the buffer at once (a session
    // that becomes ready meanwhile cannot drop them); a running writer is
    // waited for (events go on, at most waitMs). Shows the code: 1 their
    // writer started; -1 a writer still runs (they wait in the queue, and
    // its report starts theirs); -5 no thread (they wait in the queue for
    // the next save); -2 files off (they stay in the buffer); -4 nothing
    // was stored.
    int FlushAtDisconnect(int waitMs = 3000);
    // The session is ready (capabilities applied).
    void SessionReady();

    bool writerRunning() const { return !m_writers.empty(); }
    // Batches taken out of the buffer that wait for a writer.
    int queuedBatches() const { return static_cast<int>(m_queued.size()); }
    // Processes events until every writer has reported, for at most ms;
    // then waits for any writer still running without events (a writer
    // never waits for the GUI thread) and takes its report. Call before the
    // application object goes away.
    void waitForWriters(int ms);

    const SampleCollector &samples() const { return m_samples; }
    std::int64_t rowsWritten() const { return m_rowsWritten; }
    std::int64_t batchesWritten() const { return m_batchesWritten; }
    std::int64_t batchesFailed() const { return m_batchesFailed; }

protected:
    bool event(QEvent *e) override;

signals:
    // A writer's report, after it was logged.
    void batchDone(const MeasurementWriteResult &result);

private:
    struct Writer {
        TSaveLogTH *thread;
        int serial;
    };
    void writerFinished(int serial);
    SaveInputs saveInputs(bool force) const;
    // The stored samples with their file and header (the folders are made).
    MeasurementBatch batchOfStoredSamples();
    // The buffer's samples have a writer or a place in the queue: emptied,
    // with the notice of what a full buffer dropped.
    void samplesHandedOver();
    // Starts the writer of a copy of the batch: SaveStarted or SaveNoWriter.
    int startWriter(const MeasurementBatch &batch);
    // Starts the first queued batch when no writer runs; false only when
    // its writer could not start (it stays queued).
    bool startQueued();
    bool isQueued(int serial) const;
    // Processes events until the queued batch has its writer (SaveStarted),
    // no thread can be started (SaveNoWriter) or ms have passed
    // (SaveWriterBusy, the notice logged).
    int awaitQueued(int serial, int ms);
    // Processes events until every writer has reported, for at most ms.
    void awaitWriterReports(int ms);
    std::int64_t tick() const;
    void log(const QString &text) const;

    Hooks m_hooks;
    std::int64_t m_appStartTick;
    SampleCollector m_samples;
    std::vector<Writer> m_writers;
    std::deque<MeasurementBatch> m_queued;   // taken out, waiting for a writer
    int m_nextSerial = 1;
    bool m_dropNoticeShown = false;
    std::int64_t m_rowsWritten = 0;
    std::int64_t m_batchesWritten = 0;
    std::int64_t m_batchesFailed = 0;
};

Q_DECLARE_METATYPE(MeasurementWriteResult)
