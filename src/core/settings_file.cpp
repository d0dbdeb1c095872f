/*
 * Reads and writes the settings file's values through an IniDocument. The SettingsFormat functions
 * parse and format booleans, integers, thousandths and strings. SettingsFile walks the key table
 * to fill every field on loading and to write every written key on saving. SettingsStore wraps
 * both around a file in a folder: saving re-reads the file on disk and writes only into that copy,
 * so keys the table does not know survive, and the program's own sections go in through a callback
 * just before [Macro]. SettingsFonts picks an installed monospace family and lowers a display font
 * size until it fits a label.
 */
#include "core/settings_file.h"

#include "core/rounding.h"
#include "core/settings_keys.h"
#include "core/text_formats.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace SettingsFormat {

namespace {

// Only the space and the tab count as blanks; a carriage return or any other whitespace stays part
// of the value.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}   // namespace

QString withoutBlanks(const QString &text)
{
    // Two indices close in from both ends, so "\t 42 " gives "42". A text of blanks only leaves
    // begin equal to end and gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<bool> parseBool(const QString &text)
{
    const QString t = withoutBlanks(text);
    if (t.isEmpty())
        return std::nullopt;
    // Only the first character matters: "1", "10" and "1 yes" read true, while "0", "true" and "2"
    // read false. An empty or blank-only value gives nullopt, so the caller's default applies.
    return t.at(0) == QLatin1Char('1');
}

bool readBool(const IniDocument &doc, const QString &section, const QString &key, bool defaultValue)
{
    const auto v = doc.value(section, key);
    if (!v)
        return defaultValue;
    // A present key whose value is empty or blank also falls back to the default, through
    // parseBool's nullopt.
    return parseBool(*v).value_or(defaultValue);
}

void writeBool(IniDocument &doc, const QString &section, const QString &key, bool value)
{
    // A value that already reads as this one stays as the user wrote it.
    const auto v = doc.value(section, key);
    // Comparing the optional with a bool is false for nullopt, so an empty or blank old value is
    // rewritten. "1 yes" stays as it is when writing true.
    if (v && parseBool(*v) == value)
        return;
    doc.setValueBetweenBlanks(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<std::int32_t> parseInteger(const QString &text)
{
    const QString t = withoutBlanks(text);
    if (t.isEmpty())
        return std::nullopt;
    // Leading zeros do not count against the length.
    qsizetype first = t.at(0) == QLatin1Char('-') ? 1 : 0;
    // digits is 1 when a minus sign leads and marks where the digit check starts. first then skips
    // leading zeros but stops before the last character, so "000" keeps one "0".
    const qsizetype digits = first;
    while (first + 1 < t.size() && t.at(first) == QLatin1Char('0'))
        ++first;
    // More than 16 significant characters are refused before any copy. A value that passes but
    // does not fit 32 bits is refused by from_chars with result_out_of_range.
    if (t.size() - first > 16)
        return std::nullopt;
    std::string s;
    s.reserve(static_cast<size_t>(t.size() - first + 1));
    if (digits == 1)
        s.push_back('-');
    // Every character after the sign is checked, the skipped zeros included, so "0x1" fails on
    // "x"; only those from first on are copied. Trace "-007": first goes from 1 to 3, s becomes
    // "-7", and the result is -7. A lone "-" leaves s as "-", which from_chars rejects.
    for (qsizetype i = digits; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        if (i >= first)
            s.push_back(static_cast<char>(c));
    }
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    // ptr must reach the end, so no character may remain unparsed.
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::int32_t readInteger(const IniDocument &doc, const QString &section, const QString &key, std::int32_t defaultValue)
{
    const auto v = doc.value(section, key);
    if (!v)
        return defaultValue;
    return parseInteger(*v).value_or(defaultValue);
}

void writeInteger(IniDocument &doc, const QString &section, const QString &key, std::int64_t value)
{
    // A value that already reads as this one stays as the user wrote it.
    const auto v = doc.value(section, key);
    // The old value is parsed as 32 bits and compared with the 64-bit value, so a value outside
    // the 32-bit range never matches and is written as its full decimal text.
    if (v) {
        const auto old = parseInteger(*v);
        if (old && *old == value)
            return;
    }
    doc.setValueBetweenBlanks(section, key, QString::number(value));
}

std::int32_t toThousandths(double value)
{
    // NaN gives 0, since no comparison with it would hold below.
    if (std::isnan(value))
        return 0;
    // The value is scaled before it is rounded, so 1.5 becomes 1500.
    const double scaled = RoundHalfEven(value * 1000.0);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamping happens in double before the cast, because converting an out-of-range double to an
    // integer is undefined. 1e9 scales to 1e12 and gives 2147483647, and infinities clamp to the
    // two ends.
    if (scaled <= lo)
        return std::numeric_limits<std::int32_t>::min();
    if (scaled >= hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled);
}

double readThousandths(const IniDocument &doc, const QString &section, const QString &key,
                       std::int32_t defaultThousandths)
{
    // The default goes through readInteger in thousandths, so a default of 1500 with a missing or
    // malformed key reads as 1.5.
    return readInteger(doc, section, key, defaultThousandths) * 0.001;
}

void writeThousandths(IniDocument &doc, const QString &section, const QString &key, double value)
{
    // writeInteger skips the write when the file already holds this many thousandths, so "1500" is
    // kept as written when saving 1.5.
    writeInteger(doc, section, key, toThousandths(value));
}

QString readString(const IniDocument &doc, const QString &section, const QString &key, const QString &defaultValue)
{
    // Strings do not go through withoutBlanks, unlike booleans and numbers.
    return doc.value(section, key, defaultValue);
}

void writeString(IniDocument &doc, const QString &section, const QString &key, const QString &value)
{
    // Unlike the boolean and number writers, this calls setValue with no comparison against the
    // old value here.
    doc.setValue(section, key, value);
}

QString indexedKey(const char *name, int index)
{
    // The index is clamped to 0..999 so that it fits three digits: -5 gives the key for 0, and
    // 1234 gives the key for 999.
    if (index < 0)
        index = 0;
    if (index > 999)
        index = 999;
    return QLatin1String(name) + ThreeDigits(static_cast<std::uint16_t>(index));
}

}   // namespace SettingsFormat

SettingsFile::SettingsFile()
{
    // No detected font is known yet, so MonospaceFont starts empty until load supplies one.
    SettingsKeys::applyDefaults(*this, QString());
}

void SettingsFile::load(const IniDocument &doc, const QString &detectedFont)
{
    // Every row is read, and every number of a numbered row, so each field is overwritten whether
    // or not its key is in the document.
    for (const SettingsKeys::Row &row : SettingsKeys::rows()) {
        for (int n = 0; n < row.count; ++n)
            SettingsKeys::setFileValue(row, n, *this, SettingsKeys::read(row, n, doc, detectedFont));
    }
    // Macro 3 reads the unit's identification unless the user gave it a
    // caption or a command.
    if (Caption[3].isEmpty() && Command[3].isEmpty()) {
        Caption[3] = QStringLiteral("Read Identification");
        Command[3] = QStringLiteral("*idn?");
    }
}

void SettingsFile::save(IniDocument &doc, const std::function<void(IniDocument &)> &writeProgram) const
{
    const std::span<const SettingsKeys::Row> rows = SettingsKeys::rows();
    bool programWritten = false;
    // i advances by whole groups, because end is set past the rows that are written together.
    for (std::size_t i = 0; i < rows.size();) {
        const SettingsKeys::Row &row = rows[i];
        // The program's sections go before [Macro].
        if (!programWritten && QLatin1String(row.section) == QLatin1String("Macro")) {
            // The program's sections are written once, before the first row of [Macro]; the flag
            // keeps the later Macro rows from writing them again.
            if (writeProgram)
                writeProgram(doc);
            programWritten = true;
        }
        // Numbered rows side by side in one section over the same numbers
        // are written number by number.
        std::size_t end = i + 1;
        // Rows join a group only while they are adjacent in the table, numbered, in the same
        // section, and have the same first number and count. The two InitString rows start at 0
        // and 1, so each is a group of its own.
        while (row.numbered() && end < rows.size() && rows[end].numbered()
               && QLatin1String(rows[end].section) == QLatin1String(row.section) && rows[end].first == row.first
               && rows[end].count == row.count)
            ++end;
        for (int n = 0; n < row.count; ++n) {
            for (std::size_t j = i; j < end; ++j) {
                // Rows marked as not written are skipped, so the file's line for the read-only
                // access code stays untouched.
                if (rows[j].written)
                    SettingsKeys::write(rows[j], n, doc, SettingsKeys::fileValue(rows[j], n, *this));
            }
        }
        i = end;
    }
    // When the table has no [Macro] row, the program's sections come last.
    if (!programWritten && writeProgram)
        writeProgram(doc);
}

// ---------------------------------------------------------------------------

namespace SettingsStore {

QString filePath(const QString &configDir)
{
    // An empty folder gives the bare file name, relative to the working directory. A folder given
    // with or without a trailing slash gets exactly one separator.
    if (configDir.isEmpty())
        return IniFileName;
    if (configDir.endsWith(QLatin1Char('/')))
        return configDir + IniFileName;
    return configDir + QLatin1Char('/') + IniFileName;
}

QString displayName(const QString &path)
{
    return QFileInfo(path).fileName();
}

LoadResult load(const QString &configDir, SettingsFile &settings, const QString &detectedFont)
{
    LoadResult result;
    // The folder is created even when the file is missing, so that a later save can write there;
    // mkpath's result is not checked.
    if (!configDir.isEmpty())
        QDir().mkpath(configDir);
    QString error;
    const QString path = filePath(configDir);
    // On a failed read the document is replaced by an empty one, so every key takes its default
    // rather than a mixture of file values and defaults.
    if (!result.document.loadFile(path, &error)) {
        result.readable = false;
        result.error = QStringLiteral("Configuration not loaded, the defaults are used: ") + error + QLatin1Char('\n')
                       + path;
        result.document = IniDocument();
    }
    // exists is tested apart from readable, so loadedText can tell a missing file from a failed
    // read.
    result.exists = QFileInfo::exists(path);
    // settings are filled in every case, either from the file or from the empty document.
    settings.load(result.document, detectedFont);
    return result;
}

QString loadedText(const QString &path, const LoadResult &result)
{
    // No status is given for a missing file or a failed read; the failure has its own text in
    // result.error.
    if (!result.exists || !result.readable)
        return QString();
    return QStringLiteral(" Loaded configuration: ") + displayName(path);
}

SaveResult save(const QString &configDir, const SettingsFile &settings,
                const std::function<void(IniDocument &)> &writeProgram)
{
    SaveResult result;
    if (!configDir.isEmpty())
        QDir().mkpath(configDir);
    const QString path = filePath(configDir);
    IniDocument doc;
    QString error;
    // The file is read again instead of reusing the document from loading, so keys outside the
    // table and edits made to the file since then are kept.
    if (!doc.loadFile(path, &error)) {
        result.error = QStringLiteral("Configuration not saved: the existing file could not be read (") + error
                       + QStringLiteral("), its other settings would be lost.\n") + path;
        // Returning here leaves ok false and the file on disk unchanged.
        return result;
    }
    settings.save(doc, writeProgram);
    if (!doc.saveFile(path, &error)) {
        result.error = QStringLiteral("Configuration not saved: ") + error + QLatin1Char('\n') + path;
        return result;
    }
    result.ok = true;
    result.status = QStringLiteral(" Saved configuration: ") + displayName(path);
    return result;
}

}   // namespace SettingsStore

// ---------------------------------------------------------------------------

namespace SettingsFonts {

QStringList candidates()
{
    return {QStringLiteral("Noto Sans Mono"), QStringLiteral("Noto Mono"), QStringLiteral("Liberation Mono"),
            QStringLiteral("DejaVu Sans Mono")};
}

QString detectMonospaceFont(const QStringList &installedFamilies)
{
    QString choice;
    // The outer loop does not stop on a match, so a later installed candidate replaces an earlier
    // one. With Noto Mono and DejaVu Sans Mono both installed, the result is DejaVu Sans Mono,
    // spelled as in the candidate list.
    for (const QString &candidate : candidates()) {
        for (const QString &family : installedFamilies) {
            if (family.compare(candidate, Qt::CaseInsensitive) == 0) {
                choice = candidate;
                break;
            }
        }
    }
    return choice;
}

QString detectionText(std::int32_t displaysFontSize, const QString &font)
{
    return QString::number(displaysFontSize) + QStringLiteral(" Found Monospace Font: ") + font;
}

int fitDisplayFontSize(std::int32_t wanted, int labelHeight, const std::function<int(int size)> &pixelHeight,
                       QString *stdoutTail)
{
    // The wanted size is clamped to 1..MaxDisplayFontSize before any fitting.
    int size = wanted < 1 ? 1 : (wanted > MaxDisplayFontSize ? MaxDisplayFontSize : wanted);
    while (size > 1) {
        // Without a pixelHeight function the height is 0, so the loop stops at once when
        // labelHeight is above 1. Holding it in 64 bits keeps the negation and the +1 from
        // overflowing.
        std::int64_t h = pixelHeight ? pixelHeight(size) : 0;
        if (h < 0)
            h = -h;
        // Trace: wanted 32, labelHeight 40 and height size+10 give h+1 values of 43, 42, 41 and
        // 40, none below 40. Sizes 31, 30, 29 and 28 are appended, and 28 (39 < 40) is returned.
        if (h + 1 < labelHeight)
            break;
        --size;
        if (stdoutTail)
            *stdoutTail += QLatin1Char(' ') + QString::number(size);
    }
    return size;
}

}   // namespace SettingsFonts
