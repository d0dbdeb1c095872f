// The log file: one line of interval statistics (largest, mean and smallest
// shown voltage and current, and the digital-output pattern) per interval of
// the program clock, appended to a tab-separated text file in DataDir +
// "data/", one file per start time of the computer-side program.
//
// Everything here runs on the GUI thread. The texts are built by plain
// functions; LogFile keeps the interval accumulators and the second of the
// last line, and writes through AppendOrCreateFile. Showing the status text,
// the message box and the communication-log notice is the caller's part: it
// learns from LogLineOutcome what happened.
#pragma once

#include "core/shared_state.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// ---------------------------------------------------------------------------
// Date-time texts (shared with the measurement files)
// ---------------------------------------------------------------------------

// A date-time in whole milliseconds (halves to even); 0 when it is not a
// finite number.
double DateTimeMs(TDateTime t);
// The milliseconds since midnight (0 .. 86399999) of a whole count of them,
// before as well as after 30-12-1899; 0 for an infinite count.
std::int64_t MsOfDay(double ms);

// Day and month without leading zeros and a two-digit year joined by "-",
// then a blank and hh:nn:ss in 24-hour form: "5-3-24 14:07:09". The blank
// and the time are left out when the time of day is exactly 00:00:00.
QString FileDateTimeText(TDateTime t);

// "yyyy-mm-dd_hh-nn-ss" (the log file's name without ".txt").
QString LogFileStamp(TDateTime t);

// ---------------------------------------------------------------------------
// Creating or appending a text file
// ---------------------------------------------------------------------------

struct FileAppendOutcome {
    bool ok = false;
    bool created = false;   // the file was created (the header was written)
    QString error;          // the full error text when !ok
};

// Creates fileName exclusively and writes header + body; when the file
// already exists, appends body alone. The exclusive creation decides about
// the header, so two writers (or two program instances) never both write
// one. On failure the text is "Error in file operation ReWrite: " (the
// creation failed) or "Error in file operation APPEND: " (the existing file
// could not be opened or a write failed), the system's text for the error
// code, "\n" and the file name.
FileAppendOutcome AppendOrCreateFile(const QString &fileName, const QByteArray &header, const QByteArray &body);

// The error text of a failed file operation: op is "ReWrite" or "APPEND".
QString FileOperationError(const QString &op, int errorCode, const QString &fileName);

// ---------------------------------------------------------------------------
// Interval statistics and the log line
// ---------------------------------------------------------------------------

// The interval accumulators, fed by every shown measurement.
struct LogInterval {
    static constexpr double MaxStart = -1e14;
    static constexpr double MinStart = 1e14;

    std::int64_t Count = 0;
    double VMax = MaxStart;
    double VMin = MinStart;
    double VSum = 0.0;
    double AMax = MaxStart;
    double AMin = MinStart;
    double ASum = 0.0;
    std::int32_t Flags = 0;   // DioPattern shl 16 of the last shown measurement; not reset

    // One shown measurement: the voltage, the shown current and the
    // digital-output pattern.
    void add(double volt, double amp, std::int32_t dioPattern);
    // Back to the start values; Flags keeps its value.
    void reset();
};

// What a mean column shows when no measurement was accumulated.
inline constexpr const char *EmptyMeanText = "-";

// What goes into the header lines.
struct LogHeaderInfo {
    QString programFile;
    QString title;   // TitleText
    QString host;    // the text of the communication window's host edit
    QString idn;     // IdnText
    QString pud;     // PudText
};

// The six header lines, each ending with LF.
QString LogHeaderText(const LogHeaderInfo &info);

// One data line ending with LF: the date-time text of now, a TAB and the
// six statistics with two decimals and the flags in upper-case hexadecimal.
QString LogDataLine(TDateTime now, const LogInterval &interval);

// DataDir + "data/" + stamp + ".txt" (dataDir ends with "/").
QString LogFileName(const QString &dataDir, TDateTime logFileTime);

// The status-bar text while a line is written.
inline const QString LogWritingStatusText = QStringLiteral(" Writing data to log file");
// The communication-log notice when a file was created.
QString LogCreatedNotice(const QString &fileName);

struct LogLineOutcome {
    enum Kind {
        Skipped,    // the clock has not moved since the last line: nothing done
        Appended,   // the line was appended to an existing file
        Created,    // the file was created with its header and the line
        Failed      // the file could not be opened, created or written
    };
    Kind kind = Skipped;
    QString fileName;
    QString error;   // the message box text when Failed
};

// The line writer of the main window.
class LogFile
{
public:
    // Everything a line needs besides the accumulators.
    struct Context {
        QString dataDir;   // ends with "/"
        TDateTime logFileTime = 0;
        TDateTime now = 0;   // the moment of writing
        LogHeaderInfo header;
    };

    LogInterval interval;
    std::int64_t lastLogSecond = 0;

    // Writes the line due at runSeconds. Nothing happens when runSeconds
    // equals the second of the last line (written or attempted). The
    // accumulators are reset only when the line reached the file; after a
    // failure they keep growing, so the next line covers both intervals.
    LogLineOutcome writeLine(std::int64_t runSeconds, const Context &context);

    // A forced line (double-click on the program name): the last second is
    // raised by one first.
    LogLineOutcome forceLine(std::int64_t runSeconds, const Context &context);

    // The line of the program's end: the interval since the last line,
    // whatever the second, when it holds a measurement (Skipped otherwise).
    LogLineOutcome closingLine(std::int64_t runSeconds, const Context &context);

    // The main timer's rule: a line is due at every multiple of 360 s.
    static bool lineDue(std::int64_t runSeconds) { return runSeconds % 360 == 0; }

private:
    LogLineOutcome write(const Context &context);
};
