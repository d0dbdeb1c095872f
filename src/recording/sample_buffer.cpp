#include "recording/sample_buffer.h"

#include "core/delay.h"
#include "core/router.h"
#include "core/thread_annotations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <memory>

int DecideSave(const SaveInputs &in)
{
    if (in.saveMeasEvery < 0)
        return SaveDisabled;
    if (!in.force) {
        if (in.msSinceStart < SaveMinAgeMs)
            return SaveTooEarly;
        if (in.lastIndex < 2)
            return SaveTooFew;
    } else if (in.lastIndex < 0) {
        return SaveTooFew;
    }
    if (in.writerBusy)
        return SaveWriterBusy;
    return SaveStarted;
}

QString MeasurementStatusText(int code)
{
    return QStringLiteral(" Writing data to measurement file ") + QString::number(code);
}

// ---------------------------------------------------------------------------

SampleCollector::Admit SampleCollector::add(std::int64_t tick, std::int32_t saveMeasEvery,
                                            const MeasurementSample &sample)
{
    if (!due(tick, saveMeasEvery))
        return Admit::NotDue;
    m_lastSampleTick = tick;
    if (full()) {
        ++m_dropped;
        ++m_droppedTotal;
        return Admit::Dropped;
    }
    ++m_index;
    m_buffer[static_cast<std::size_t>(m_index)] = sample;
    ++m_storedTotal;
    return Admit::Stored;
}

int SampleCollector::sessionReady(std::int64_t tick)
{
    m_flushDeadline = tick + FirstFlushAfterReadyMs;
    const int discarded = size();
    m_index = -1;
    return discarded;
}

std::vector<MeasurementSample> SampleCollector::take()
{
    std::vector<MeasurementSample> out = stored();
    clear();
    return out;
}

std::vector<MeasurementSample> SampleCollector::stored() const
{
    return std::vector<MeasurementSample>(m_buffer.begin(), m_buffer.begin() + size());
}

void SampleCollector::clear()
{
    m_index = -1;
    m_dropped = 0;
}

// ---------------------------------------------------------------------------

MeasurementRecorder::MeasurementRecorder(Hooks hooks, std::int64_t appStartTick, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_appStartTick(appStartTick)
{
    qRegisterMetaType<MeasurementWriteResult>();
}

MeasurementRecorder::~MeasurementRecorder()
{
    for (const Writer &w : m_writers) {
        w.thread->wait();
        delete w.thread;
    }
    m_writers.clear();
}

std::int64_t MeasurementRecorder::tick() const
{
    return m_hooks.tick ? m_hooks.tick() : TickMs();
}

void MeasurementRecorder::log(const QString &text) const
{
    if (m_hooks.log)
        m_hooks.log(text);
}

void MeasurementRecorder::AddMeasurementSample(std::uint32_t status, double volt, double amp)
{
    const std::int32_t every = m_hooks.saveMeasEvery ? m_hooks.saveMeasEvery() : Settings.SaveMeasEvery.load();
    if (every < 0)
        return;
    if (!m_hooks.connected || !m_hooks.connected())
        return;
    const std::int64_t t = tick();
    if (!m_samples.due(t, every))
        return;
    // A full buffer is handed over before the sample looks for its place;
    // while a writer still runs, its report does that (no retry per sample).
    if (m_samples.full() && !writerRunning())
        FlushMeasurements(true);

    MeasurementSample s;
    s.Time = m_hooks.now ? m_hooks.now() : NowDateTime();
    s.Status = status;
    s.Volt = volt;
    s.Amp = amp;
    if (m_samples.add(t, every, s) == SampleCollector::Admit::Dropped) {
        if (!m_dropNoticeShown) {
            m_dropNoticeShown = true;
            log(QStringLiteral("Measurements to file Error: buffer full, samples are dropped..."));
        }
        return;
    }
    if (m_samples.deadlinePassed(t))
        FlushMeasurements();
    if (m_samples.full())
        FlushMeasurements(true);
}

int MeasurementRecorder::FlushMeasurements(bool force)
{
    m_samples.renewDeadline(tick());
    const int code = SaveMeasurements(force);
    if (m_hooks.status)
        m_hooks.status(MeasurementStatusText(code));
    return code;
}

SaveInputs MeasurementRecorder::saveInputs(bool force) const
{
    SaveInputs in;
    in.saveMeasEvery = m_hooks.saveMeasEvery ? m_hooks.saveMeasEvery() : Settings.SaveMeasEvery.load();
    in.msSinceStart = tick() - m_appStartTick;
    in.lastIndex = m_samples.lastIndex();
    in.writerBusy = writerRunning();
    in.force = force;
    return in;
}

int MeasurementRecorder::SaveMeasurements(bool force)
{
    const int code = DecideSave(saveInputs(force));
    if (code == SaveWriterBusy)
        log(QStringLiteral("Measurements to file Error: thread conflict..."));
    if (code != SaveStarted)
        return code;
    // Samples taken out at a disconnection whose writer could not start go
    // first; the buffer's stay for the next flush.
    if (!m_queued.empty())
        return startQueued() ? SaveStarted : SaveNoWriter;

    // A copy: the buffer is emptied only once a writer has its batch, so a
    // writer that cannot start loses nothing.
    const int code2 = startWriter(batchOfStoredSamples());
    if (code2 != SaveStarted)
        return code2;
    samplesHandedOver();
    return SaveStarted;
}

MeasurementBatch MeasurementRecorder::batchOfStoredSamples()
{
    const SaveTarget target = m_hooks.target ? m_hooks.target() : SaveTarget{};
    MeasurementBatch batch;
    batch.samples = m_samples.stored();
    batch.windowTitle = target.windowTitle;
    batch.idn = target.idn;
    batch.pud = target.pud;
    batch.serial = m_nextSerial++;

    const QString measured = target.dataDir + QStringLiteral("Measured");
    if (!QDir().mkpath(measured))
        log(QStringLiteral("Error while creating directory: ") + measured);
    const QString folder = MeasurementFolder(target.dataDir, target.dirForSN, target.serialText);
    if (folder != measured && !QDir().mkpath(folder))
        log(QStringLiteral("Error while creating directory: ") + folder);
    batch.fileName = MeasurementFileName(target.dataDir, target.dirForSN, target.serialText, target.appStartTime);
    return batch;
}

void MeasurementRecorder::samplesHandedOver()
{
    const std::int64_t dropped = m_samples.droppedSinceTake();
    m_samples.clear();
    if (dropped > 0) {
        log(QStringLiteral("Measurements to file Error: ") + QString::number(dropped)
            + QStringLiteral(" samples dropped, the buffer was full"));
    }
    m_dropNoticeShown = false;
}

int MeasurementRecorder::startWriter(const MeasurementBatch &batch)
{
    const int serial = batch.serial;
    // The writer's report comes back through the event queue: the owner
    // then waits for it (a join) and reads its result. The recorder waits
    // for its writers before it goes, so it outlives every report it is sent.
    auto report = [this, serial] {
        auto *event = new WriterReportEvent(serial);
        HappensBefore(event);
        QCoreApplication::postEvent(this, event);
    };
    try {
        m_writers.reserve(m_writers.size() + 1);   // the push below cannot throw
        std::unique_ptr<TSaveLogTH> writer = m_hooks.newWriter
                                                 ? m_hooks.newWriter(MeasurementBatch(batch), report)
                                                 : std::make_unique<TSaveLogTH>(MeasurementBatch(batch), report);
        m_writers.push_back({writer.release(), serial});
    } catch (const std::exception &e) {
        log(QStringLiteral("Measurements to file Error: ") + QString::number(batch.samples.size())
            + QStringLiteral(" samples not written to ") + batch.fileName + QStringLiteral(" (no writer: ")
            + QString::fromLocal8Bit(e.what()) + QLatin1Char(')'));
        ++m_batchesFailed;
        return SaveNoWriter;
    }
    return SaveStarted;
}

bool MeasurementRecorder::startQueued()
{
    if (m_queued.empty() || writerRunning())
        return true;
    if (startWriter(m_queued.front()) != SaveStarted)
        return false;   // it stays first in the queue
    m_queued.pop_front();
    return true;
}

bool MeasurementRecorder::isQueued(int serial) const
{
    return std::any_of(m_queued.begin(), m_queued.end(),
                       [serial](const MeasurementBatch &b) { return b.serial == serial; });
}

int MeasurementRecorder::FlushAtDisconnect(int waitMs)
{
    // A running writer is waited for below, after the samples have left
    // the buffer.
    SaveInputs in = saveInputs(true);
    in.writerBusy = false;
    int code = DecideSave(in);   // -2 files off (the samples stay), -4 nothing stored
    if (code == SaveStarted) {
        // Out of the live buffer before anything waits: a session that
        // becomes ready during the wait finds none of them to drop, and its
        // unit's serial does not change their folder.
        m_queued.push_back(batchOfStoredSamples());
        samplesHandedOver();
        code = awaitQueued(m_queued.back().serial, waitMs);
    }
    if (m_hooks.status)
        m_hooks.status(MeasurementStatusText(code));
    return code;
}

int MeasurementRecorder::awaitQueued(int serial, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // A report starts the next queued batch itself; this covers the
        // case where no writer runs at all.
        if (!startQueued())
            return SaveNoWriter;   // kept: the next save or report tries again
        if (!isQueued(serial))
            return SaveStarted;
        if (timer.elapsed() >= ms || !QCoreApplication::instance()) {
            // Still queued: the running writer's report starts it.
            log(QStringLiteral("Measurements to file Error: thread conflict..."));
            return SaveWriterBusy;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (writerRunning() && isQueued(serial))
            QThread::msleep(1);
    }
}

void MeasurementRecorder::awaitWriterReports(int ms)
{
    if (!writerRunning() || !QCoreApplication::instance())
        return;
    QElapsedTimer timer;
    timer.start();
    while (writerRunning() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (writerRunning())
            QThread::msleep(1);
    }
}

void MeasurementRecorder::SessionReady()
{
    const int discarded = m_samples.sessionReady(tick());
    if (discarded > 0) {
        log(QStringLiteral("Measurements to file Error: ") + QString::number(discarded)
            + QStringLiteral(" samples of the previous session dropped"));
    }
}

void MeasurementRecorder::waitForWriters(int ms)
{
    startQueued();
    awaitWriterReports(ms);
    // A writer never waits for the GUI thread, so waiting for it here
    // cannot deadlock; it only takes as long as its file work.
    while (!m_writers.empty())
        writerFinished(m_writers.front().serial);
}

QEvent::Type WriterReportEvent::Type()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool MeasurementRecorder::event(QEvent *e)
{
    // Marked before the type is read: a report was built on its writer's
    // thread (the mark costs nothing for any other event).
    HappensAfter(e);
    if (e->type() != WriterReportEvent::Type())
        return QObject::event(e);
    const int serial = static_cast<WriterReportEvent *>(e)->serial;
    Router::guarded([this, serial] { writerFinished(serial); });
    return true;
}

void MeasurementRecorder::writerFinished(int serial)
{
    const auto it = std::find_if(m_writers.begin(), m_writers.end(),
                                 [serial](const Writer &w) { return w.serial == serial; });
    if (it == m_writers.end())
        return;   // already taken by waitForWriters
    TSaveLogTH *thread = it->thread;
    m_writers.erase(it);
    thread->wait();
    MeasurementWriteResult result;
    if (thread->done()) {
        result = thread->result();
    } else {
        result.fileName = QStringLiteral("?");
        result.error = QStringLiteral("Measurements to file Error: the writer ended without a result");
    }
    delete thread;

    if (result.ok) {
        m_rowsWritten += result.rows;
        ++m_batchesWritten;
        log(QStringLiteral("Measurements to file: ") + QString::number(result.lastIndex) + QLatin1Char(' ')
            + result.fileName);
    } else {
        ++m_batchesFailed;
        log(QStringLiteral("Measurements to file Error: ") + QString::number(result.lastIndex + 1)
            + QStringLiteral(" samples not written to ") + result.fileName);
        if (m_hooks.warn)
            m_hooks.warn(result.error);
    }
    emit batchDone(result);
    // Samples taken out at a disconnection go next, then a buffer that
    // filled up meanwhile.
    startQueued();
    if (m_samples.full() && !writerRunning())
        FlushMeasurements(true);
}
