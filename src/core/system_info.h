// Texts that identify the program and the machine it runs on: the version
// texts and build facts fixed when the program is built, and the system's
// facts read when asked (operating system, desktop, C library, machine).
//
// The parsers of the system files are plain functions on their bytes; the
// getters without arguments read the real files and the build's values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace SystemInfo {

// ---------------------------------------------------------------------------
// Version texts
// ---------------------------------------------------------------------------

// The program's version information: the file version as four numbers and
// one table of key/value texts ("Comments", "CompanyName", "FileDescription",
// "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
// "FileVersion", "InternalName", "ProductVersion"). Not loaded: none exists.
struct VersionResource {
    bool loaded = false;
    std::array<std::uint16_t, 4> fileVersion{};
    QList<QPair<QString, QString>> strings;
};

// "a.b.c.d" (each 0..65535; missing parts 0) to four numbers; false for
// anything else.
bool ParseVersionQuad(const QString &text, std::array<std::uint16_t, 4> &quad);
// "%d.%d.%d.%d".
QString VersionQuadToString(const std::array<std::uint16_t, 4> &quad);

// The program's own version information, made once from the build.
const VersionResource &ProgramVersion();

// key=value for every entry whose value is not empty after trimming blanks
// and control characters (a later entry overrides an earlier one with the
// same key); false and an empty list when nothing is loaded.
bool GetResourceStrings(const VersionResource &res, QStringList &list);
// The value of key; empty when absent; "N/A" when nothing is loaded.
QString GetVersionString(const VersionResource &res, const QString &key);
// The file version; "Not available" when nothing is loaded.
QString GetFileVersion(const VersionResource &res);

// The same on the program's own version information.
QString GetVersionString(const QString &key);
QString GetFileVersion();
QString GetFileDescription();
QString GetCompanyName();
QString GetLegalCopyright();
QString GetLegalTrademarks();

// ---------------------------------------------------------------------------
// Build facts
// ---------------------------------------------------------------------------

// The platform plug-in in use ("xcb", "wayland", "offscreen"); "none" before
// a GUI application exists.
QString GetWidgetSet();
// The class library the program was built with: "Qt " and its version.
QString GetLCLVersion();
// Compiler name and version: "GCC 12.2.0", "Clang 14.0.6".
QString GetCompilerInfo();
// Processor and operating system of the build: "x86_64 - Linux".
QString GetTargetInfo();
// The build date and time: "2026-03-05 at 09:05:07".
QString GetCompiledDate();
// " 64b" or " 32b", then the floating-point unit the build uses
// (" VFP" on ARM, " SSE2" on x86), when known.
QString GetBuildFlags();
// The C library version the program was built against ("2.36").
QString GetBuildLibcVersion();

// The compiler's __DATE__ ("Mar  5 2026") and __TIME__ ("09:05:07") as
// "2026-03-05 at 09:05:07"; the texts as given when they are not of that form.
QString CompiledDateText(const char *date, const char *time);

// ---------------------------------------------------------------------------
// System facts
// ---------------------------------------------------------------------------

// The first line of a text (up to LF, CR or CR LF) with every NUL removed.
QString FirstLineOf(const QByteArray &bytes);
// The first line of the file; empty when it cannot be read.
QString ReadFirstLine(const QString &path);

// The value of PRETTY_NAME (key compared without case) from os-release text,
// quotes removed; the last such line wins. found tells whether one was there.
QString OsNameFromOsRelease(const QByteArray &text, bool *found = nullptr);
// Removes every "\n", "\l" (backslash and letter), CR and LF.
QString CleanOsName(const QString &text);
// The operating system's name from os-release; without it, the first line of
// the issue file and a blank; cleaned by CleanOsName.
QString GetOsName(const QString &osReleasePath, const QString &issuePath);
QString GetOsName();

// The processor label for uname's machine name ("aarch64" -> "ARM64";
// at most 12 characters).
QString CpuLabelOf(const QString &machine);

struct UnameFacts {
    QString sysname;   // "Linux"
    QString release;   // kernel release
    QString machine;   // "x86_64", "aarch64"
};
UnameFacts GetUname();

struct MachineFacts {
    QString cpuLabel;       // at most 12 characters
    QString machineModel;   // at most 48 characters; empty without a device tree
};
MachineFacts DetectMachine(const QString &modelPath);
MachineFacts DetectMachine();

QString GetDesktopName();   // XDG_CURRENT_DESKTOP, empty when unset
QString GetSessionType();   // XDG_SESSION_TYPE, empty when unset
QString GetLibcVersion();   // as the C library reports it at run time

}   // namespace SystemInfo
