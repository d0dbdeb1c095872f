/*
 * Builds the folder, file name, header and rows of a tab-separated measurement file, and writes
 * one batch of samples to it. SerialFolderName and MeasurementFileStamp feed MeasurementFolder and
 * MeasurementFileName. MeasurementRows turns the samples into UTF-8 rows, and
 * WriteMeasurementBatch hands those rows and the header to AppendOrCreateFile. TSaveLogTH runs
 * WriteMeasurementBatch on its own thread, stores the result, sets its done flag and only then
 * calls the finished callback; the owner calls wait() before it reads result().
 */
#include "recording/measurement_file.h"

#include "core/text_formats.h"
#include "recording/log_file.h"

#include <QDate>
#include <cmath>
#include <exception>
#include <pthread.h>

QString SerialFolderName(const QString &serial)
{
    // Controls (C0, DEL, C1) and "/" become "_"; what else a folder name
    // must not show (format characters such as bidirectional overrides,
    // line and paragraph separators, unpaired surrogates, non-characters)
    // is left out.
    QString mapped;
    mapped.reserve(serial.size());
    for (const QChar c : serial) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/'))
            mapped += QLatin1Char('_');
        else
            mapped += c;
    }
    QString name = PlainOutsideText(mapped);

    // At most one name's worth of bytes, cut between whole characters (the
    // text holds no unpaired surrogates any more).
    qsizetype bytes = 0;
    // Counts UTF-8 bytes per character and cuts before the first one that would pass the limit.
    // For example, 254 ASCII characters followed by "é" (2 bytes) would make 256, so the name
    // keeps only the 254 characters.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        // A high surrogate counts as a pair only when another unit follows; the second half is
        // then skipped by the extra ++i.
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < name.size();
        const int n = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + n > SerialFolderMaxBytes) {
            name.truncate(i);
            break;
        }
        bytes += n;
        if (pair)
            ++i;
    }

    bool dotsOnly = true;
    for (const QChar c : name) {
        if (c != QLatin1Char('.')) {
            dotsOnly = false;
            break;
        }
    }
    // An empty or dots-only name gives "", so MeasurementFolder leaves the files in "Measured"
    // itself.
    if (name.isEmpty() || dotsOnly)
        return QString();
    // Runs after the dots-only test, so only mixed names reach it: "a..b" becomes "a__b".
    name.replace(QStringLiteral(".."), QStringLiteral("__"));
    return name;
}

QString MeasurementFileStamp(TDateTime t)
{
    // The log stamp plus the milliseconds, from the same rounding to ms.
    const int msec = static_cast<int>(MsOfDay(DateTimeMs(t)) % 1000);
    return LogFileStamp(t) + QStringLiteral("_%1").arg(msec, 3, 10, QLatin1Char('0'));
}

QString MeasurementFolder(const QString &dataDir, bool dirForSN, const QString &serial)
{
    QString folder = dataDir + QStringLiteral("Measured");
    if (dirForSN) {
        const QString sub = SerialFolderName(serial);
        if (!sub.isEmpty())
            folder += QLatin1Char('/') + sub;
    }
    return folder;
}

QString MeasurementFileName(const QString &dataDir, bool dirForSN, const QString &serial, TDateTime appStartTime)
{
    return MeasurementFolder(dataDir, dirForSN, serial) + QLatin1Char('/') + MeasurementFileStamp(appStartTime)
           + QStringLiteral(".txt");
}

QString MeasurementHeaderText(const QString &windowTitle, const QString &idn, const QString &pud)
{
    QString text;
    text += QStringLiteral("# Title: \t") + windowTitle + QLatin1Char('\n');
    text += QStringLiteral("# PSU IDN: \t") + idn + QLatin1Char('\n');
    text += QStringLiteral("# PSU PUD: \t") + pud + QLatin1Char('\n');
    text += QStringLiteral("# date time\t") + QStringLiteral("Voltage V\t") + QStringLiteral("Current A\tFlag DEC")
            + QLatin1Char('\n');
    return text;
}

QString MeasurementRow(const MeasurementSample &s)
{
    const QChar tab = QLatin1Char('\t');
    return FileDateTimeText(s.Time) + tab + QString::number(s.Volt, 'f', 3) + tab + QString::number(s.Amp, 'f', 3) + tab
           + QString::number(s.Status) + QLatin1Char('\n');
}

QByteArray MeasurementRows(const std::vector<MeasurementSample> &samples, int *rows)
{
    QByteArray out;
    // Reserves 48 bytes per sample as a guess at one row's length; longer rows still grow the
    // array.
    out.reserve(static_cast<qsizetype>(samples.size()) * 48);
    int n = 0;
    for (const MeasurementSample &s : samples) {
        // Places that were never filled hold time 0 and are skipped, so rows can be fewer than
        // samples.
        if (s.Time > MeasurementMinTime) {
            out += MeasurementRow(s).toUtf8();
            ++n;
        }
    }
    if (rows)
        *rows = n;
    return out;
}

MeasurementWriteResult WriteMeasurementBatch(const MeasurementBatch &batch)
{
    MeasurementWriteResult r;
    r.fileName = batch.fileName;
    r.serial = batch.serial;
    // An empty batch gives -1, one less than its sample count.
    r.lastIndex = static_cast<int>(batch.samples.size()) - 1;
    int rows = 0;
    const QByteArray body = MeasurementRows(batch.samples, &rows);
    const FileAppendOutcome out = AppendOrCreateFile(
        batch.fileName, MeasurementHeaderText(batch.windowTitle, batch.idn, batch.pud).toUtf8(), body);
    r.ok = out.ok;
    r.created = out.created;
    r.error = out.error;
    // Rows are reported only when the append or create succeeded.
    r.rows = out.ok ? rows : 0;
    return r;
}

TSaveLogTH::TSaveLogTH(MeasurementBatch batch, std::function<void()> finished)
    : m_batch(std::move(batch)), m_finished(std::move(finished)), m_thread([this] { run(); })
{}

TSaveLogTH::~TSaveLogTH()
{
    // Never destroy a running writer: its owner waits first, this is the
    // last line of defence.
    wait();
}

void TSaveLogTH::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TSaveLogTH::run()
{
    pthread_setname_np(pthread_self(), "TSaveLogTH");   // the thread's name in the system's tools
    try {
        m_result = WriteMeasurementBatch(m_batch);
    } catch (const std::exception &e) {
        // A thrown write still yields a result with ok false, carrying the file, serial and sample
        // count for the owner's log.
        m_result = MeasurementWriteResult{};
        m_result.fileName = m_batch.fileName;
        m_result.serial = m_batch.serial;
        m_result.lastIndex = static_cast<int>(m_batch.samples.size()) - 1;
        m_result.error = QStringLiteral("Measurements to file Error: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_result = MeasurementWriteResult{};
        m_result.fileName = m_batch.fileName;
        m_result.serial = m_batch.serial;
        m_result.lastIndex = static_cast<int>(m_batch.samples.size()) - 1;
        m_result.error = QStringLiteral("Measurements to file Error: unexpected failure");
    }
    // Release store before the callback: an owner that reacts to `finished` and joins sees done()
    // true and the stored result.
    m_done.store(true, std::memory_order_release);
    // An exception leaving the thread function would call std::terminate, so the callback's
    // exceptions are caught here.
    try {
        if (m_finished)
            m_finished();
    } catch (...) {
        // The owner still finds the result when it waits for the writers.
    }
}
