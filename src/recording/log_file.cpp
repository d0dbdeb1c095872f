/*
 * Builds the log's texts and writes them. Split turns a date-time counted in days from 30-12-1899
 * into a calendar date and a time of day through whole milliseconds; the two date-time text
 * formats are built on it. AppendOrCreateFile opens the file with exclusive creation to decide
 * whether the header goes in, then writes with POSIX calls retried on EINTR. LogInterval keeps
 * running maxima, minima and sums, and LogDataLine formats them. LogFile's writeLine and forceLine
 * gate on the last logged second and closingLine on the count; the shared write resets the
 * accumulators only on success.
 */
#include "recording/log_file.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::int64_t MsPerDay = 86400000;

struct DateTimeParts {
    QDate date;
    int hour = 0, minute = 0, second = 0, msec = 0;
    std::int64_t msOfDay = 0;
};

DateTimeParts Split(TDateTime t)
{
    DateTimeParts p;
    // Far outside any calendar we write: keep the arithmetic in range.
    const double bounded = std::clamp(DateTimeMs(t), -1.0e16, 1.0e16);
    // rest is 0 .. 86399999 even for negative times, so bounded - rest is a whole number of days.
    // Example: t = -0.25 gives -21600000 ms, rest 64800000 (18:00) and days -1, which is
    // 29-12-1899 18:00.
    const std::int64_t rest = MsOfDay(bounded);
    const std::int64_t days = (static_cast<std::int64_t>(bounded) - rest) / MsPerDay;
    p.date = QDate(1899, 12, 30).addDays(days);
    p.msOfDay = rest;
    p.hour = static_cast<int>(rest / 3600000);
    p.minute = static_cast<int>(rest / 60000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.msec = static_cast<int>(rest % 1000);
    return p;
}

QString Two(int n)
{
    // Pads to at least two digits: 7 gives "07"; longer numbers are not cut.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString Fixed2(double x)
{
    return QString::number(x, 'f', 2);
}

}   // namespace

double DateTimeMs(TDateTime t)
{
    return std::isfinite(t) ? std::nearbyint(t * static_cast<double>(MsPerDay)) : 0.0;
}

std::int64_t MsOfDay(double ms)
{
    // fmod is exact: any whole count gives its true remainder. A count
    // beyond the doubles (a date-time near their end) is midnight.
    if (!std::isfinite(ms))
        return 0;
    // fmod keeps the sign of ms: -1000 gives -1000, and adding a day gives 86399000, which is
    // 23:59:59.
    double rest = std::fmod(ms, static_cast<double>(MsPerDay));
    if (rest < 0)
        rest += static_cast<double>(MsPerDay);
    return static_cast<std::int64_t>(rest);
}

QString FileDateTimeText(TDateTime t)
{
    const DateTimeParts p = Split(t);
    QString text = QString::number(p.date.day()) + QLatin1Char('-') + QString::number(p.date.month()) + QLatin1Char('-')
                   + Two(((p.date.year() % 100) + 100) % 100);
    // Tests the whole milliseconds, so 00:00:00.500 still gets the time text "00:00:00".
    if (p.msOfDay != 0)
        text += QLatin1Char(' ') + Two(p.hour) + QLatin1Char(':') + Two(p.minute) + QLatin1Char(':') + Two(p.second);
    return text;
}

QString LogFileStamp(TDateTime t)
{
    const DateTimeParts p = Split(t);
    return QStringLiteral("%1-%2-%3_%4-%5-%6")
        .arg(p.date.year(), 4, 10, QLatin1Char('0'))
        .arg(Two(p.date.month()), Two(p.date.day()), Two(p.hour), Two(p.minute), Two(p.second));
}

QString FileOperationError(const QString &op, int errorCode, const QString &fileName)
{
    return QStringLiteral("Error in file operation ") + op + QStringLiteral(": ") + qt_error_string(errorCode)
           + QLatin1Char('\n') + fileName;
}

namespace {

// Writes all of data; errno tells why when it returns false.
bool WriteAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop moves on by n until nothing is left, and
        // EINTR is retried.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

}   // namespace

FileAppendOutcome AppendOrCreateFile(const QString &fileName, const QByteArray &header, const QByteArray &body)
{
    FileAppendOutcome out;
    const QByteArray path = QFile::encodeName(fileName);
    int fd = -1;
    do {
        // O_EXCL makes the existence check and the creation one step, so only the call that
        // creates the file writes the header.
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);

    QString op = QStringLiteral("ReWrite");
    if (fd >= 0) {
        out.created = true;
    } else if (errno == EEXIST) {
        op = QStringLiteral("APPEND");
        do {
            fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        out.error = FileOperationError(op, errno, fileName);
        return out;
    }

    bool ok = true;
    int code = 0;
    // The first failing write stops the rest, and its errno is kept for the message.
    if (out.created && !header.isEmpty() && !WriteAll(fd, header)) {
        ok = false;
        code = errno;
    }
    if (ok && !WriteAll(fd, body)) {
        ok = false;
        code = errno;
    }
    // A close error counts only when the writes succeeded and it was not EINTR, so the first error
    // code is kept.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        out.error = FileOperationError(op, code, fileName);
        return out;
    }
    out.ok = true;
    return out;
}

// ---------------------------------------------------------------------------

void LogInterval::add(double volt, double amp, std::int32_t dioPattern)
{
    Count += 1;
    // The start values ±1e14 make the first measurement replace both the maximum and the minimum.
    if (VMax < volt)
        VMax = volt;
    if (VMin > volt)
        VMin = volt;
    VSum += volt;
    if (AMax < amp)
        AMax = amp;
    if (AMin > amp)
        AMin = amp;
    ASum += amp;
    // Each call overwrites Flags, so it holds the last pattern. The shift is done unsigned so a
    // high bit cannot overflow a signed value: 0x3 gives 0x30000.
    Flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(dioPattern) << 16);
}

void LogInterval::reset()
{
    VSum = 0.0;
    VMax = MaxStart;
    VMin = MinStart;
    ASum = 0.0;
    AMax = MaxStart;
    AMin = MinStart;
    Count = 0;
}

QString LogHeaderText(const LogHeaderInfo &info)
{
    QString text;
    text += QStringLiteral("# File: \t") + info.programFile + QLatin1Char('\n');
    text += QStringLiteral("# Title: \t") + info.title + QLatin1Char('\n');
    text += QStringLiteral("# IP Address: \t") + info.host + QLatin1Char('\n');
    text += QStringLiteral("# PSU IDN: \t") + info.idn + QLatin1Char('\n');
    text += QStringLiteral("# PSU PUD: \t") + info.pud + QLatin1Char('\n');
    text += QStringLiteral("# date time\t") + QStringLiteral("max V\t")
            + QStringLiteral("mean V\tmin V\tmax A\tmean A\tmin A\tflag") + QLatin1Char('\n');
    return text;
}

QString LogDataLine(TDateTime now, const LogInterval &iv)
{
    QString meanV = QString::fromLatin1(EmptyMeanText);
    QString meanA = meanV;
    // With Count 0 the mean columns show EmptyMeanText, and the max and min columns print the
    // start values.
    if (iv.Count > 0) {
        meanV = Fixed2(iv.VSum / static_cast<double>(iv.Count));
        meanA = Fixed2(iv.ASum / static_cast<double>(iv.Count));
    }
    const QChar tab = QLatin1Char('\t');
    return FileDateTimeText(now) + tab + Fixed2(iv.VMax) + tab + meanV + tab + Fixed2(iv.VMin) + tab + Fixed2(iv.AMax)
           + tab + meanA + tab + Fixed2(iv.AMin) + tab
           + QString::number(static_cast<std::uint32_t>(iv.Flags), 16).toUpper() + QLatin1Char('\n');
}

QString LogFileName(const QString &dataDir, TDateTime logFileTime)
{
    return dataDir + QStringLiteral("data/") + LogFileStamp(logFileTime) + QStringLiteral(".txt");
}

QString LogCreatedNotice(const QString &fileName)
{
    return QStringLiteral("Log to file: ") + fileName;
}

LogLineOutcome LogFile::writeLine(std::int64_t runSeconds, const Context &context)
{
    // A repeated second returns Skipped and leaves lastLogSecond unchanged.
    if (runSeconds == lastLogSecond)
        return LogLineOutcome{};
    lastLogSecond = runSeconds;
    return write(context);
}

LogLineOutcome LogFile::closingLine(std::int64_t runSeconds, const Context &context)
{
    // Skips the second check; only an empty interval returns Skipped.
    if (interval.Count <= 0)
        return LogLineOutcome{};
    lastLogSecond = runSeconds;
    return write(context);
}

LogLineOutcome LogFile::write(const Context &context)
{
    LogLineOutcome out;
    const QString line = LogDataLine(context.now, interval);
    // A folder that cannot be made shows as the failed creation of the file.
    QDir().mkpath(context.dataDir + QStringLiteral("data"));
    out.fileName = LogFileName(context.dataDir, context.logFileTime);
    // The header is encoded for every line but written only when this call creates the file.
    const FileAppendOutcome written = AppendOrCreateFile(out.fileName, LogHeaderText(context.header).toUtf8(),
                                                         line.toUtf8());
    if (!written.ok) {
        out.kind = LogLineOutcome::Failed;
        out.error = written.error;
        return out;
    }
    out.kind = written.created ? LogLineOutcome::Created : LogLineOutcome::Appended;
    // Reset only after the line reached the file.
    interval.reset();
    return out;
}

LogLineOutcome LogFile::forceLine(std::int64_t runSeconds, const Context &context)
{
    // Example: last 720 and run 725 give last 721, which differs from 725, so the line is written;
    // run 721 would give Skipped.
    lastLogSecond += 1;
    return writeLine(runSeconds, context);
}
