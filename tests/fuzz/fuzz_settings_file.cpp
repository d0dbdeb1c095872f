// Fuzz target: the settings file. The INI document gives back the bytes it
// was given when nothing is set; setting one key changes only that key's
// line (every other key reads as before, every other line stays); the
// settings loaded, saved into the same document and loaded again are the
// same settings, keys the writer does not know keep their values, and a
// second save changes nothing. Whole numbers read as what they say.
#include "fuzz_input.h"

#include "core/ini_document.h"
#include "core/settings_file.h"
#include "program/program_file.h"

#include <QList>
#include <QSet>

#include <cstdint>
#include <optional>

namespace {

struct Entry {
    QString section;
    QString key;
    QString value;
};

// Every readable key of the document with its value.
QList<Entry> entries(const IniDocument &doc)
{
    QList<Entry> out;
    for (const QString &section : doc.sectionNames()) {
        for (const QString &key : doc.keys(section))
            out.append({section, key, *doc.value(section, key)});
    }
    return out;
}

QString folded(const QString &section, const QString &key)
{
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

// The document's lines (split at LF, without the CRs before it: a last line
// without an end gets the document's ending once a line follows it).
QList<QByteArray> lines(const QByteArray &bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    for (QByteArray &line : out) {
        while (line.endsWith('\r'))
            line.chop(1);
    }
    return out;
}

bool isSubsequence(const QList<QByteArray> &part, const QList<QByteArray> &whole)
{
    qsizetype j = 0;
    for (const QByteArray &line : part) {
        while (j < whole.size() && whole.at(j) != line)
            ++j;
        if (j == whole.size())
            return false;
        ++j;
    }
    return true;
}

// Sets one key and checks that nothing else changed.
void setOne(const IniDocument &doc, const QList<Entry> &before, const QString &section, const QString &key,
            const QString &value)
{
    IniDocument written = doc;
    const bool existed = doc.hasKey(section, key);
    written.setValue(section, key, value);
    const QByteArray bytes = written.toBytes();
    const IniDocument back = IniDocument::parse(bytes);
    FUZZ_CHECK(back.value(section, key) == std::optional<QString>(value));
    const QString target = folded(section, key);
    for (const Entry &e : before) {
        if (folded(e.section, e.key) != target)
            FUZZ_CHECK(back.value(e.section, e.key) == std::optional<QString>(e.value));
    }
    const QList<QByteArray> oldLines = lines(doc.toBytes());
    const QList<QByteArray> newLines = lines(bytes);
    if (existed) {
        // Only the key's own line may differ.
        FUZZ_CHECK(oldLines.size() == newLines.size());
        int differing = 0;
        for (qsizetype i = 0; i < oldLines.size(); ++i)
            differing += oldLines.at(i) != newLines.at(i) ? 1 : 0;
        FUZZ_CHECK(differing <= 1);
    } else {
        // The old lines all stay, in order; at most a blank line, a header
        // and the key line join them (and an LF that ends the old last line).
        FUZZ_CHECK(isSubsequence(oldLines, newLines));
        FUZZ_CHECK(newLines.size() - oldLines.size() <= 4);
    }
}

// What a whole number of the file says, read without a limit on its length;
// nothing when it is no whole number or does not fit 32 bits. Blanks and
// tabs around it do not count.
std::optional<std::int32_t> wholeNumber(const QString &value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && (value.at(begin) == u' ' || value.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (value.at(end - 1) == u' ' || value.at(end - 1) == u'\t'))
        --end;
    const QString t = value.mid(begin, end - begin);
    qsizetype i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        i = 1;
    if (i == t.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > std::int64_t(1) << 32)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Every field of the settings as text, exactly (strings as they are, with
// any control character; doubles with all their digits).
QStringList fields(const SettingsFile &s)
{
    QStringList f;
    const auto b = [&f](bool x) { f << (x ? QStringLiteral("1") : QStringLiteral("0")); };
    const auto i = [&f](std::int64_t x) { f << QString::number(x); };
    const auto d = [&f](double x) { f << QString::number(x, 'g', 17); };
    f << s.Address << s.Port;
    for (const QString &x : s.InitString)
        f << x;
    b(s.ResetOnConnect), b(s.StopSequenceAtDisconnect), b(s.DoDiscoveryAfterShow);
    f << s.ConfigAccessCode;
    b(s.RestartProgramAtEnd), b(s.FastMode), b(s.CurrentFilter), b(s.ConnectAutomatically), b(s.GetWebStatus);
    f << s.WebPort;
    b(s.PUD2Title), i(s.SaveMeasEvery), i(s.GraphAddEvery);
    b(s.OutputCheck), b(s.CheckRES), b(s.CheckPOW), b(s.CheckVOLT), b(s.CheckAMP), i(s.MeasDelay);
    for (double x :
         {s.ResMIN, s.ResMAX, s.PowMIN, s.PowMAX, s.VoltMIN, s.VoltMAX, s.AmpMIN, s.AmpMAX, s.SetVolt, s.SetAMP})
        d(x);
    b(s.TaskbarVAW), b(s.OnOutClearStat), b(s.LessDigits), b(s.DirForSN), b(s.EnableSearchPSU), b(s.EnableComm);
    b(s.EnableAllowFirewall), b(s.DisableColorBySN), b(s.WideWindow);
    d(s.DefaultWatt), d(s.DefNegWatt), d(s.DefNegAmp), i(s.DisplaysFontSize);
    f << s.MonospaceFont;
    for (int k = 1; k <= SettingsFile::MacroCount; ++k)
        f << s.Caption[static_cast<size_t>(k)] << s.Command[static_cast<size_t>(k)];
    return f;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    const IniDocument doc = IniDocument::parse(in.bytes);

    // Nothing set: the same bytes.
    FUZZ_CHECK(doc.toBytes() == in.bytes);

    const QList<Entry> before = entries(doc);

    // Whole numbers read as what they say, with blanks around them.
    for (const Entry &e : before) {
        const auto number = wholeNumber(e.value);
        FUZZ_CHECK(SettingsFormat::parseInteger(e.value) == number);
    }

    // One key set: its first existing key and a new key in each of the
    // first sections, and a new section.
    static const QString values[] = {QString(), QStringLiteral("1"), QStringLiteral(" 2 "), QStringLiteral("x;y,z=\\n"),
                                     QString::fromUtf8("Spannung \xc2\xb5V")};
    const QString value = values[in.small(0, 5)];
    const QStringList sections = doc.sectionNames();
    for (qsizetype i = 0; i < sections.size() && i < 4; ++i) {
        const QStringList keys = doc.keys(sections.at(i));
        if (!keys.isEmpty())
            setOne(doc, before, sections.at(i), keys.first(), value);
        setOne(doc, before, sections.at(i), QStringLiteral("FuzzNew"), value);
    }
    setOne(doc, before, QStringLiteral("FuzzSection"), QStringLiteral("k"), value);

    // Load, save into the same document (with the program's sections, as
    // the window saves), load again: the same settings.
    SettingsFile first;
    first.load(doc, QStringLiteral("Detected Mono"));
    IniDocument written = doc;
    const ProgramRecords program = ProgramFormat::read(doc);
    const auto writeProgram = [&program](IniDocument &d) { ProgramFormat::write(d, program); };
    first.save(written, writeProgram);
    const QByteArray bytes = written.toBytes();
    const IniDocument reread = IniDocument::parse(bytes);
    SettingsFile second;
    second.load(reread, QStringLiteral("Other Mono"));
    FUZZ_CHECK(fields(first) == fields(second));

    // Keys the writer does not write keep their values.
    QSet<QString> writerKeys;
    {
        IniDocument empty;
        first.save(empty, writeProgram);
        for (const Entry &e : entries(empty))
            writerKeys.insert(folded(e.section, e.key));
    }
    for (const Entry &e : before) {
        if (e.section.trimmed().compare(QStringLiteral("Curve"), Qt::CaseInsensitive) == 0)
            continue;   // the program's curve is written anew
        if (!writerKeys.contains(folded(e.section, e.key)))
            FUZZ_CHECK(reread.value(e.section, e.key) == std::optional<QString>(e.value));
    }

    // A second save of the same settings changes nothing (the program's
    // [Curve] is left out: erased and written anew it moves to the end).
    IniDocument once = doc;
    first.save(once);
    const QByteArray onceBytes = once.toBytes();
    // A value the save did not change keeps its bytes (bytes that are not
    // UTF-8 included).
    for (const Entry &e : before) {
        if (once.value(e.section, e.key) == std::optional<QString>(e.value))
            FUZZ_CHECK(once.rawValue(e.section, e.key) == doc.rawValue(e.section, e.key));
    }
    IniDocument twice = IniDocument::parse(onceBytes);
    second.save(twice);
    FUZZ_CHECK(twice.toBytes() == onceBytes);
    return 0;
}
