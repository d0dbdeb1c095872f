/*
 * Builds the texts that identify this build and the machine it runs on. A version table is made
 * once from VARDIX_VERSION and fixed strings, build facts come from predefined macros, and
 * run-time facts come from small system files, uname and environment variables. Every version
 * getter goes through ProgramVersion, and key lookups go through GetResourceStrings, so a
 * VARDIX_VERSION that does not parse makes all of them report not-available. The file helpers cap
 * how much they read and turn an unreadable file into empty text. The parsers take bytes, so they
 * work on any file contents.
 */
#include "core/system_info.h"

#include <QFile>
#include <QGuiApplication>
#include <QtGlobal>

#include <sys/utsname.h>
#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

// The build gives the version (the project's version in CMakeLists.txt).
#ifndef VARDIX_VERSION
#error "VARDIX_VERSION is not defined by the build"
#endif

namespace SystemInfo {

namespace {

// Two-level stringizing, so a macro argument such as __GLIBC__ is expanded to its number before it
// is turned into a string literal.
#define VARDIX_STR2(x) #x
#define VARDIX_STR(x) VARDIX_STR2(x)

// Every UTF-16 unit from 0 to 32 counts as trimmable, meaning the C0 controls and the space; DEL
// and non-ASCII blanks are kept.
bool isTrimmedAway(QChar c)
{
    return c.unicode() <= 32;
}

// Moves both ends inward past trimmable units and cuts once. A text made only of them gives an
// empty string, which GetResourceStrings treats as "no value".
QString trimControls(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmedAway(s[b]))
        ++b;
    while (e > b && isTrimmedAway(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Reads at most maxBytes of a file; false when it cannot be opened.
bool readSmallFile(const QString &path, qint64 maxBytes, QByteArray &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Once the file has opened, the result is true even when fewer bytes, or none, come back, so
    // callers cannot tell an empty file from a failed read.
    out = f.read(maxBytes);
    return true;
}

}   // namespace

// ---------------------------------------------------------------------------
// Version texts
// ---------------------------------------------------------------------------

bool ParseVersionQuad(const QString &text, std::array<std::uint16_t, 4> &quad)
{
    // A text that is empty after trimming still splits into one empty part, which the per-part
    // check rejects. Missing trailing parts stay 0, so "1.2" gives {1,2,0,0}.
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return false;
    std::array<std::uint16_t, 4> q{};
    for (int i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        // The length cap of five digits comes before toInt, so a long run of digits is rejected
        // before it can overflow int.
        if (p.isEmpty() || p.size() > 5)
            return false;
        // The digit-only check rejects signs, inner blanks and hex, for example "1.-2" or "1. 2".
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        const int v = p.toInt();
        if (v > 65535)
            return false;
        q[std::size_t(i)] = std::uint16_t(v);
    }
    // quad is written only on success; on any failure it keeps its old contents.
    quad = q;
    return true;
}

QString VersionQuadToString(const std::array<std::uint16_t, 4> &quad)
{
    return QStringLiteral("%1.%2.%3.%4").arg(quad[0]).arg(quad[1]).arg(quad[2]).arg(quad[3]);
}

const VersionResource &ProgramVersion()
{
    // The function-local static is built on first call (thread-safe in C++11) and lives for the
    // whole program, so callers may keep the reference.
    static const VersionResource res = [] {
        VersionResource r;
        const QString version = QStringLiteral(VARDIX_VERSION);
        // When VARDIX_VERSION is not a dotted quad of 0..65535 numbers, for example "1.2.3-rc1",
        // loaded stays false. The strings table below is still filled, but no getter ever reads
        // it.
        r.loaded = ParseVersionQuad(version, r.fileVersion);
        const QString company = QStringLiteral("Ulvo Norvane Service");
        r.strings = {
            {QStringLiteral("Comments"), QStringLiteral("Controller for Ethernet-programmable DC power supplies")},
            {QStringLiteral("CompanyName"), company},
            {QStringLiteral("FileDescription"), QStringLiteral("Ulvo Vexaline power supply controller")},
            {QStringLiteral("LegalCopyright"), QStringLiteral("Copyright (C) ") + company},
            {QStringLiteral("LegalTrademarks"), QStringLiteral("Vexaline is a trademark of ") + company},
            {QStringLiteral("OriginalFilename"), QStringLiteral("vardix")},
            {QStringLiteral("ProductName"), QStringLiteral("PSU Vexal")},
            {QStringLiteral("FileVersion"), version},
            {QStringLiteral("InternalName"), QStringLiteral("vardix")},
            {QStringLiteral("ProductVersion"), version},
        };
        return r;
    }();
    return res;
}

bool GetResourceStrings(const VersionResource &res, QStringList &list)
{
    list.clear();
    if (!res.loaded)
        return false;
    // A duplicate key keeps the first entry's position but takes the later value, so the list has
    // one line per key in first-seen order.
    for (const auto &[key, value] : res.strings) {
        const QString v = trimControls(value);
        if (v.isEmpty())
            continue;
        // The '=' in the prefix keeps one key from matching another that it begins, so "Company"
        // does not match "CompanyName=...".
        const QString prefix = key + u'=';
        const QString line = prefix + v;
        bool replaced = false;
        for (QString &l : list) {
            if (l.startsWith(prefix)) {
                l = line;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            list << line;
    }
    return true;
}

QString GetVersionString(const VersionResource &res, const QString &key)
{
    QStringList list;
    // The list is rebuilt on every call; "N/A" means nothing is loaded, and an empty result means
    // the key is absent or its value was blank.
    if (!GetResourceStrings(res, list))
        return QStringLiteral("N/A");
    const QString prefix = key + u'=';
    for (const QString &l : list)
        if (l.startsWith(prefix))
            return l.mid(prefix.size()).left(255);
    return {};
}

QString GetFileVersion(const VersionResource &res)
{
    if (!res.loaded)
        return QStringLiteral("Not available");
    return VersionQuadToString(res.fileVersion);
}

// These wrappers apply the lookups above to the program's own table from ProgramVersion.
QString GetVersionString(const QString &key)
{
    return GetVersionString(ProgramVersion(), key);
}
QString GetFileVersion()
{
    return GetFileVersion(ProgramVersion());
}
QString GetFileDescription()
{
    return GetVersionString(QStringLiteral("FileDescription"));
}
QString GetCompanyName()
{
    return GetVersionString(QStringLiteral("CompanyName"));
}
QString GetLegalCopyright()
{
    return GetVersionString(QStringLiteral("LegalCopyright"));
}
QString GetLegalTrademarks()
{
    return GetVersionString(QStringLiteral("LegalTrademarks"));
}

// ---------------------------------------------------------------------------
// Build facts
// ---------------------------------------------------------------------------

QString GetWidgetSet()
{
    // platformName needs a QGuiApplication. With no application object, or only a
    // QCoreApplication, qobject_cast yields null and the text is "none".
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QStringLiteral("none");
    return QGuiApplication::platformName();
}

QString GetLCLVersion()
{
    // This is the Qt version from the headers at build time, not the Qt library loaded at run
    // time.
    return QStringLiteral("Qt " QT_VERSION_STR);
}

QString GetCompilerInfo()
{
#if defined(__clang__)
    // Clang is tested first because it also defines __GNUC__ and would otherwise be reported as
    // GCC.
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    return QStringLiteral("unknown compiler");
#endif
}

// Both parts are fixed by the compiler's predefined macros, so this describes the build target,
// not the machine running it.
QString GetTargetInfo()
{
#if defined(__x86_64__)
    const char *cpu = "x86_64";
#elif defined(__aarch64__)
    const char *cpu = "aarch64";
#elif defined(__arm__)
    const char *cpu = "arm";
#elif defined(__i386__)
    const char *cpu = "i386";
#elif defined(__riscv) && __riscv_xlen == 64
    const char *cpu = "riscv64";
#else
    const char *cpu = "unknown";
#endif
#if defined(__linux__)
    const char *os = "Linux";
#elif defined(__FreeBSD__)
    const char *os = "FreeBSD";
#elif defined(__APPLE__)
    const char *os = "Darwin";
#else
    const char *os = "unknown";
#endif
    return QString::fromLatin1(cpu) + QStringLiteral(" - ") + QString::fromLatin1(os);
}

QString CompiledDateText(const char *date, const char *time)
{
    // A null pointer is read as empty text, which fails the length test and falls through to " at
    // " plus the time.
    const QString d = QString::fromLatin1(date ? date : "");
    const QString t = QString::fromLatin1(time ? time : "");
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Mmm dd yyyy", the day padded with a blank.
    if (d.size() == 11 && d[3] == u' ' && d[6] == u' ') {
        int month = 0;
        for (int i = 0; i < 12; ++i)
            if (d.left(3) == QLatin1String(months[i]))
                month = i + 1;
        bool okDay = false, okYear = false;
        const int day = d.mid(4, 2).trimmed().toInt(&okDay);
        const int year = d.mid(7, 4).toInt(&okYear);
        if (month > 0 && okDay && okYear)
            return QStringLiteral("%1-%2-%3 at %4")
                .arg(year, 4, 10, QLatin1Char('0'))
                .arg(month, 2, 10, QLatin1Char('0'))
                .arg(day, 2, 10, QLatin1Char('0'))
                .arg(t);
    }
    // Used when the date has the wrong length, an unknown month, or a day or year that is not
    // numeric; the texts are joined unchanged.
    return d + QStringLiteral(" at ") + t;
}

QString GetCompiledDate()
{
    return CompiledDateText(__DATE__, __TIME__);
}

QString GetBuildFlags()
{
    // Pointer size decides the word size; each flag starts with a blank so the result can be
    // appended straight after other text.
    QString flags = sizeof(void *) == 8 ? QStringLiteral(" 64b") : QStringLiteral(" 32b");
#if defined(__ARM_FP)
    flags += QStringLiteral(" VFP");
#elif defined(__SSE2__)
    flags += QStringLiteral(" SSE2");
#endif
    return flags;
}

QString GetBuildLibcVersion()
{
#if defined(__GLIBC__)
    // This is the glibc version from the headers at build time; GetLibcVersion reports the library
    // actually loaded.
    return QStringLiteral(VARDIX_STR(__GLIBC__) "." VARDIX_STR(__GLIBC_MINOR__));
#else
    return {};
#endif
}

// ---------------------------------------------------------------------------
// System facts
// ---------------------------------------------------------------------------

QString FirstLineOf(const QByteArray &bytes)
{
    qsizetype end = 0;
    // The first CR or LF ends the line, so CR LF, a lone CR and LF all work; a text with no break
    // is taken whole.
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    QByteArray line = bytes.left(end);
    // NULs are removed only after the line is cut, so a NUL never ends the line early.
    line.replace('\0', QByteArray());
    return QString::fromUtf8(line);
}

QString ReadFirstLine(const QString &path)
{
    QByteArray bytes;
    // Only the first 4096 bytes are read, so a longer first line comes back cut.
    if (!readSmallFile(path, 4096, bytes))
        return {};
    return FirstLineOf(bytes);
}

QString OsNameFromOsRelease(const QByteArray &text, bool *found)
{
    QString name;
    bool any = false;
    // Every PRETTY_NAME line overwrites name, so the last one wins. Lines with no '=' or an empty
    // key (eq of 0) are skipped.
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        if (line.left(eq).trimmed().compare(QLatin1String("PRETTY_NAME"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // Quotes are stripped only when the first and last characters are the same quote.
        // Single-quoted values are taken literally, and an unquoted value is kept as is.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
            const QChar quote = value.front();
            value = value.mid(1, value.size() - 2);
            if (quote == u'"') {
                // Shell escapes inside double quotes: \" \\ \$ \`
                QString out;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    // Only a backslash before one of the four listed characters is dropped, so `"A
                    // \"B\""` gives `A "B"`. Any other backslash stays, to be dealt with by
                    // CleanOsName.
                    if (value[i] == u'\\' && i + 1 < value.size() && QStringView(u"\"\\$`").contains(value[i + 1])) {
                        out += value[++i];
                    } else {
                        out += value[i];
                    }
                }
                value = out;
            }
        }
        name = value;
        any = true;
    }
    if (found)
        *found = any;
    return name;
}

QString CleanOsName(const QString &text)
{
    QString t = text;
    // These remove the two-character sequences backslash-n and backslash-l before the real CR and
    // LF characters.
    t.remove(QStringLiteral("\\n"));
    t.remove(QStringLiteral("\\l"));
    t.remove(u'\r');
    t.remove(u'\n');
    return t;
}

QString GetOsName(const QString &osReleasePath, const QString &issuePath)
{
    QString text;
    QByteArray bytes;
    // Once os-release opens, the issue file is never read, even when no PRETTY_NAME is found; in
    // that case the name is empty.
    if (readSmallFile(osReleasePath, 65536, bytes)) {
        text = OsNameFromOsRelease(bytes);
    } else {
        // The issue line gets a trailing blank; an unreadable issue file leaves just that blank.
        text = ReadFirstLine(issuePath) + u' ';
    }
    return CleanOsName(text);
}

QString GetOsName()
{
    return GetOsName(QStringLiteral("/etc/os-release"), QStringLiteral("/etc/issue"));
}

QString CpuLabelOf(const QString &machine)
{
    const QString m = machine.trimmed().toLower();
    // The 64-bit ARM names are tested before the plain "arm" prefix, which would otherwise catch
    // "armv8l" and "arm64".
    if (m == QLatin1String("aarch64") || m == QLatin1String("arm64") || m.startsWith(QLatin1String("armv8")))
        return QStringLiteral("ARM64");
    if (m.startsWith(QLatin1String("arm")))
        return QStringLiteral("ARM");
    if (m == QLatin1String("x86_64") || m == QLatin1String("amd64"))
        return QStringLiteral("X86-64");
    // This matches four-character names such as i386 and i686.
    if (m.size() == 4 && m.startsWith(u'i') && m.endsWith(QLatin1String("86")))
        return QStringLiteral("X86");
    // Anything else is upper-cased and cut to 12 characters, so "riscv64" becomes "RISCV64".
    return m.toUpper().left(12);
}

UnameFacts GetUname()
{
    UnameFacts f;
    // The struct is zero-filled and the fields are copied only when uname succeeds; on failure
    // every field is empty.
    utsname u{};
    if (::uname(&u) == 0) {
        f.sysname = QString::fromLocal8Bit(u.sysname);
        f.release = QString::fromLocal8Bit(u.release);
        f.machine = QString::fromLocal8Bit(u.machine);
    }
    return f;
}

MachineFacts DetectMachine(const QString &modelPath)
{
    MachineFacts m;
    m.cpuLabel = CpuLabelOf(GetUname().machine);
    // The first line has its NUL bytes dropped and is cut to 48 characters. A missing model file
    // gives an empty model.
    m.machineModel = ReadFirstLine(modelPath).left(48);
    return m;
}

MachineFacts DetectMachine()
{
    return DetectMachine(QStringLiteral("/sys/firmware/devicetree/base/model"));
}

QString GetDesktopName()
{
    // qEnvironmentVariable returns an empty string for an unset variable, the same as for one set
    // to empty.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP");
}

QString GetSessionType()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE");
}

QString GetLibcVersion()
{
#if defined(__GLIBC__)
    // This asks the glibc that is loaded at run time, which may differ from the build headers.
    return QString::fromLatin1(gnu_get_libc_version());
#else
    return {};
#endif
}

}   // namespace SystemInfo
