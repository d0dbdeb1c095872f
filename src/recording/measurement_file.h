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
#include <QThread>
#include <atomic>
#include <array>
#include <cstdint>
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
// could lead out of the data folder ("/", "..", control characters) are
// replaced by "_"; an empty or dot-only text gives "" (the files then go
// into "Measured" itself).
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
    QString error;          // "Error in file operation ..." when !ok
};

// Writes one batch: creates the file exclusively with its header, or
// appends to it when it exists. Callable on any thread.
MeasurementWriteResult WriteMeasurementBatch(const MeasurementBatch &batch);

// The writer thread of one flush. It reads only its own batch and writes
// only its own result; the owner reads the result after finished().
class TSaveLogTH : public QThread
{
    Q_OBJECT
public:
    explicit TSaveLogTH(MeasurementBatch batch, QObject *parent = nullptr);
    ~TSaveLogTH() override;

    // Set (release) as the writer's last step; once it reads true (acquire)
    // the result is complete and visible to the reader.
    bool done() const { return m_done.load(std::memory_order_acquire); }
    // Valid once done().
    const MeasurementWriteResult &result() const { return m_result; }
    int serial() const { return m_batch.serial; }

protected:
    void run() override;

private:
    MeasurementBatch m_batch;
    MeasurementWriteResult m_result;
    std::atomic<bool> m_done{false};
};
