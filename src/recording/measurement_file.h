// Measurement files: the samples of one application run, appended batch by
// batch to a tab-separated text file under DataDir + "Measured/" (optionally
// in a folder per serial number), named after the application's start time.
//
// The texts are built by plain functions; TSaveLogTH writes one batch on a
// thread of its own and keeps its result for the GUI thread, which reads it
// once the thread has finished (MeasurementRecorder, sample_buffer.h).
#pragma once

#include "core/shared_state.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// One stored measurement.
struct MeasurementSample {
    TDateTime Time = 0;
    std::uint32_t Status = 0;   // register A + register B * 65536
    double Volt = 0;
    double Amp = 0;
};

// The sample buffer's places.
constexpr int SampleBufferSize = 3601;
using SampleBufferArray = std::array<MeasurementSample, SampleBufferSize>;

// The folder of the unit's serial text inside "Measured": characters that
// could lead out of the data folder ("/", "..") and control characters (C0,
// DEL, C1) are replaced by "_"; format characters (bidirectional overrides,
// zero-width characters), line and paragraph separators, unpaired
// surrogates and non-characters are left out; the name is cut to at most
// SerialFolderMaxBytes bytes of UTF-8. A text that is empty or only dots
// after that gives "" (the files then go into "Measured" itself).
inline constexpr int SerialFolderMaxBytes = 255;
QString SerialFolderName(const QString &serial);

// "yyyy-mm-dd_hh-nn-ss_zzz" of the application's start.
QString MeasurementFileStamp(TDateTime t);

// DataDir + "Measured" (+ "/" + the serial's folder when dirForSN and the
// folder name is not empty). dataDir ends with "/".
QString MeasurementFolder(const QString &dataDir, bool dirForSN, const QString &serial);

// The folder + "/" + stamp + ".txt".
QString MeasurementFileName(const QString &dataDir, bool dirForSN, const QString &serial, TDateTime appStartTime);

// The four header lines, each ending with LF.
QString MeasurementHeaderText(const QString &windowTitle, const QString &idn, const QString &pud);

// One row ending with LF: the date-time text, the voltage and the current
// with three decimals and the status word in decimal.
QString MeasurementRow(const MeasurementSample &s);

// Only samples stamped later than this are written (a never-filled place
// holds time 0).
inline constexpr double MeasurementMinTime = 10.0;

// The rows of the samples whose time is above MeasurementMinTime, in order;
// rows (when given) receives their number.
QByteArray MeasurementRows(const std::vector<MeasurementSample> &samples, int *rows = nullptr);

// One flush: the samples and everything the writer needs, copied on the GUI
// thread so that the writer reads nothing shared.
struct MeasurementBatch {
    QString fileName;
    QString windowTitle;
    QString idn;
    QString pud;
    std::vector<MeasurementSample> samples;
    int serial = 0;   // running number of the flush, for the report
};

struct MeasurementWriteResult {
    bool ok = false;
    bool created = false;   // the file was created with its header
    int rows = 0;           // rows written (0 on failure)
    int lastIndex = -1;     // last index of the batch (one less than its samples)
    int serial = 0;
    QString fileName;
    QString error;   // "Error in file operation ..." when !ok
};

// Writes one batch: creates the file exclusively with its header, or
// appends to it when it exists. Callable on any thread.
MeasurementWriteResult WriteMeasurementBatch(const MeasurementBatch &batch);

// The writer thread of one flush, running from its creation. It reads only
// its own batch and writes only its own result; its last step calls
// `finished` (on the writer's thread), which tells the owner to wait() for
// it and read the result. A standard thread rather than a QThread: the join
// in wait() orders everything the writer did before the owner reads or
// deletes, where the thread checkers can see it.
class TSaveLogTH
{
public:
    // Throws std::system_error when no thread can be started.
    TSaveLogTH(MeasurementBatch batch, std::function<void()> finished);
    // Waits for the writer (it never waits for anybody).
    ~TSaveLogTH();
    TSaveLogTH(const TSaveLogTH &) = delete;
    TSaveLogTH &operator=(const TSaveLogTH &) = delete;

    // Waits until the writer has ended (at once when it has).
    void wait();
    // Set (release) as the writer's last step before `finished`.
    bool done() const { return m_done.load(std::memory_order_acquire); }
    // Valid after wait() (or once done()).
    const MeasurementWriteResult &result() const { return m_result; }
    int serial() const { return m_batch.serial; }

private:
    void run();

    MeasurementBatch m_batch;
    MeasurementWriteResult m_result;
    std::atomic<bool> m_done{false};
    std::function<void()> m_finished;
    std::thread m_thread;   // last: starts once everything above is in place
};
