// The settings file "UlvoPSUvex.ini" in the configuration folder: the read
// and write rules of its values, and the steps of loading and saving that
// need no window.
//
// Sections [Device], [Output], [Program] and [Macro] are the fields of
// SettingsFile (named as the keys); each key's section, kind and default is
// a row of the key table (core/settings_keys.h). The computer-side program's sections
// [Timing] and [Curve] have the same format and are read and written by the
// program files' code (src/program/program_file.h) on the same document.
#pragma once

#include "core/ini_document.h"
#include "core/shared_state.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// ---------------------------------------------------------------------------
// Values of the format
// ---------------------------------------------------------------------------
namespace SettingsFormat {

// Booleans and numbers are read without the blanks and tabs around them
// ("MeasDelay = 300" in a file edited by hand); strings are taken as they
// stand. A key whose value already reads as the one to write is left as it
// is in the file; a number or boolean written anew keeps the blanks that
// stood around the old value.

// The text without the blanks and tabs around it.
QString withoutBlanks(const QString &text);

// Boolean: true only when the value begins with "1"; a missing or empty
// value gives the default. Written "1" or "0".
bool readBool(const IniDocument &doc, const QString &section, const QString &key, bool defaultValue);
void writeBool(IniDocument &doc, const QString &section, const QString &key, bool value);
std::optional<bool> parseBool(const QString &text);

// Integer: decimal digits with an optional leading minus sign, nothing else
// (no "+", no hexadecimal, no blank inside), fitting 32 bits (leading zeros
// do not count); anything else or a missing value gives the default.
std::int32_t readInteger(const IniDocument &doc, const QString &section, const QString &key, std::int32_t defaultValue);
void writeInteger(IniDocument &doc, const QString &section, const QString &key, std::int64_t value);
std::optional<std::int32_t> parseInteger(const QString &text);

// Thousandths: the integer read (default given in thousandths) times 0.001.
// Written as the value times 1000 rounded to the nearest integer, halves to
// even, held within the 32-bit range so that it reads back (not-a-number
// writes 0).
double readThousandths(const IniDocument &doc, const QString &section, const QString &key,
                       std::int32_t defaultThousandths);
void writeThousandths(IniDocument &doc, const QString &section, const QString &key, double value);
std::int32_t toThousandths(double value);

// String: a present key gives its value, an empty one included; a missing
// key gives the default.
QString readString(const IniDocument &doc, const QString &section, const QString &key, const QString &defaultValue);
void writeString(IniDocument &doc, const QString &section, const QString &key, const QString &value);

// Key of a numbered channel or step: name + three digits (On001, Duration999).
QString indexedKey(const char *name, int index);

}   // namespace SettingsFormat

// ---------------------------------------------------------------------------
// The settings
// ---------------------------------------------------------------------------
// The fields are named as the keys. Their defaults, the sections and the
// shared variables they are copied to are the rows of the key table
// (core/settings_keys.h); a SettingsFile starts with the defaults (the
// monospace family empty, macro 3 empty: both are decided on loading).
struct SettingsFile {
    static constexpr int MacroCount = 12;
    static constexpr int InitStringCount = 6;

    SettingsFile();

    // [Device]
    QString Address;   // address edit hoste (comm)
    QString Port;      // port edit porte (comm)
    std::array<QString, InitStringCount> InitString;
    bool ResetOnConnect{};
    bool StopSequenceAtDisconnect{};
    bool DoDiscoveryAfterShow{};   // SearchOnShow
    // The access code of the units' network set-up (seven digits). Read
    // only: the writer leaves the user's line as it is, and it is never
    // logged or shown.
    QString ConfigAccessCode;
    bool RestartProgramAtEnd{};    // prgrestartmn (comm)
    bool FastMode{};               // fastmodecb (comm)
    bool CurrentFilter{};          // cur_filter_mn, then CurrentFilter
    bool ConnectAutomatically{};   // autoconnectmn (comm)
    bool GetWebStatus{};           // psuwebstmn (comm)
    QString WebPort;
    bool PUD2Title{};               // Pud2Title
    std::int32_t SaveMeasEvery{};   // s
    std::int32_t GraphAddEvery{};   // ms

    // [Output]
    bool OutputCheck{};
    bool CheckRES{};            // CheckResOn
    bool CheckPOW{};            // CheckPowOn
    bool CheckVOLT{};           // CheckVoltOn
    bool CheckAMP{};            // CheckAmpOn
    std::int32_t MeasDelay{};   // CheckDelay, ms, held within 10 .. 5000
    double ResMIN{}, ResMAX{};
    double PowMIN{}, PowMAX{};
    double VoltMIN{}, VoltMAX{};
    double AmpMIN{}, AmpMAX{};
    double SetVolt{};   // CheckSetVolt
    double SetAMP{};    // CheckSetAmp

    // [Program]
    bool TaskbarVAW{};       // vatittlemn
    bool OnOutClearStat{};   // OnOutpuClearStatMN
    bool LessDigits{};       // ShortDisplayMN
    bool DirForSN{};
    bool EnableSearchPSU{};       // SearchPSuMN enabled
    bool EnableComm{};            // commmn enabled
    bool EnableAllowFirewall{};   // allowinfirewallMN enabled
    bool DisableColorBySN{};
    bool WideWindow{};   // read: post FE_WIDE_LAYOUT; written from WideLayout
    double DefaultWatt{};
    double DefNegWatt{};
    double DefNegAmp{};
    std::int32_t DisplaysFontSize{};   // points, as loaded (also what is saved)
    QString MonospaceFont;             // default: the detected family

    // [Macro], 1 .. 12 used
    std::array<QString, MacroCount + 1> Caption;
    std::array<QString, MacroCount + 1> Command;

    static constexpr std::int32_t MeasDelayMin = 10;
    static constexpr std::int32_t MeasDelayMax = 5000;

    // Reads every key of the table with its kind's rules and its default
    // (MonospaceFont defaults to detectedFont; MeasDelay is held within
    // 10 .. 5000). Then macro 3 "Read Identification" / "*idn?" when its
    // caption and command are both empty.
    void load(const IniDocument &doc, const QString &detectedFont);

    // Writes the keys in the table's order: [Device], [Program], [Output],
    // the init strings of [Device]; then writeProgram (the [Timing] and
    // [Curve] sections, when given); then [Macro]. ConfigAccessCode is not
    // written.
    void save(IniDocument &doc, const std::function<void(IniDocument &)> &writeProgram = {}) const;
};

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------
namespace SettingsStore {

// The settings file in a configuration folder.
QString filePath(const QString &configDir);
// The file's name without its folder.
QString displayName(const QString &path);

struct LoadResult {
    IniDocument document;   // the file's contents (empty when missing or unreadable)
    bool exists = false;    // the file exists (the [Timing] and [Curve] sections are read only then)
    bool readable = true;   // false: it exists but could not be read; defaults were taken
    QString error;          // the reason, when not readable
};

// Creates the folder, reads the file (a missing one reads as empty) and fills
// settings (defaults for whatever is missing).
LoadResult load(const QString &configDir, SettingsFile &settings, const QString &detectedFont);

// Status text after a load of an existing file: " Loaded configuration: " +
// name; empty when the file does not exist.
QString loadedText(const QString &path, const LoadResult &result);

struct SaveResult {
    bool ok = false;
    QString status;   // " Saved configuration: " + name (only when ok)
    QString error;    // the message to show when not ok
};

// Creates the folder, reads the existing file as the copy to write into,
// writes the settings (and the program's sections through writeProgram) and
// writes the copy back atomically. Refuses (nothing written) when the file
// exists but cannot be read: its unknown keys would be lost.
SaveResult save(const QString &configDir, const SettingsFile &settings,
                const std::function<void(IniDocument &)> &writeProgram = {});

}   // namespace SettingsStore

// ---------------------------------------------------------------------------
// Pieces of loading that the window applies
// ---------------------------------------------------------------------------
namespace SettingsFonts {

// The monospace families looked for, in order; the last one installed wins.
QStringList candidates();
// The detected family among the installed ones (compared without regard to
// case), empty when none is installed.
QString detectMonospaceFont(const QStringList &installedFamilies);

// The start of the standard-output line: size, " Found Monospace Font: ",
// font (no line end).
QString detectionText(std::int32_t displaysFontSize, const QString &font);

// Largest size the fitting starts from (a size beyond any display would
// take that many steps down).
constexpr int MaxDisplayFontSize = 1000;

// The display font size that fits a label: starts at the wanted size (at
// least 1, at most MaxDisplayFontSize) and lowers it by 1 while the font's pixel height (taken as a
// positive number) + 1 is not below the label's height, never below 1.
// Each lowered size is appended to *stdoutTail as " " + size.
int fitDisplayFontSize(std::int32_t wanted, int labelHeight, const std::function<int(int size)> &pixelHeight,
                       QString *stdoutTail = nullptr);

}   // namespace SettingsFonts
