// The keys of the settings file, one row each: section, key, kind, default,
// the field of SettingsFile that holds the value and the shared variable the
// value is copied to after loading and taken from before saving. Reading,
// writing and both copies walk this table; a new key is a new row.
//
// The rows stand in the writer's order (new keys are appended to their
// section in this order; a section that does not exist yet is added when its
// first row is written). The order of reading does not matter: every key is
// read on its own.
//
// What the rows do not say, and SettingsFile::load / save and the main
// window's settings area do themselves:
//  * macro 3 becomes "Read Identification" / "*idn?" after loading when its
//    caption and command are both empty (a rule over two keys);
//  * the program's sections [Timing] and [Curve] are written before the
//    first [Macro] row (their code is in src/program);
//  * keys without a shared variable (Address, Port, RestartProgramAtEnd,
//    FastMode, CurrentFilter, ConnectAutomatically, GetWebStatus,
//    TaskbarVAW, OnOutClearStat, LessDigits, EnableSearchPSU, EnableComm,
//    EnableAllowFirewall, WideWindow, DisplaysFontSize) live in widgets or in
//    the window: the window copies them itself.
#pragma once

#include "core/settings_file.h"
#include "core/shared_state.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <variant>

namespace SettingsKeys {

enum class Kind {
    Bool,          // "1" / "0" (SettingsFormat::readBool)
    Integer,       // decimal, 32 bits (SettingsFormat::readInteger)
    Thousandths,   // the integer in the file times 0.001 (SettingsFormat::readThousandths)
    String,        // as it stands (SettingsFormat::readString)
};

// Which way a value goes between SettingsFile and the shared state.
enum class Copy {
    None,     // no shared variable (the window copies it, or nobody does)
    Both,     // into the shared state after loading, back before saving
    InOnly,   // into the shared state after loading only (the saved value is the loaded one)
};

using InitStrings = std::array<QString, SettingsFile::InitStringCount>;
using MacroTexts = std::array<QString, SettingsFile::MacroCount + 1>;

// The field of SettingsFile; a numbered row names the whole array.
using FileField = std::variant<bool SettingsFile::*, std::int32_t SettingsFile::*, double SettingsFile::*,
                               QString SettingsFile::*, InitStrings SettingsFile::*, MacroTexts SettingsFile::*>;
// The shared variable; a numbered row names the whole array.
using SharedField = std::variant<std::monostate, SharedAtomic<bool> *, SharedAtomic<std::int32_t> *,
                                 SharedAtomic<double> *, QString *, InitStrings *, MacroTexts *>;

// A value as the program holds it (Thousandths as the double).
using Value = std::variant<bool, std::int32_t, double, QString>;

struct Row {
    const char *section;
    const char *name;   // the key; a numbered row: the name before the number
    Kind kind;
    std::int32_t number = 0;            // default of Bool (0 / 1), Integer and Thousandths (in thousandths)
    QString text{};                     // default of String
    bool detectedFontDefault = false;   // String: the detected monospace family is the default
    FileField file{};
    SharedField shared{};
    Copy copy = Copy::None;
    std::int32_t (*clamp)(std::int32_t) = nullptr;   // Integer: applied to the value read
    bool written = true;                             // false: read only, the user's line is left alone
    int first = -1;                                  // numbered row: keys name + first .. name + (first + count - 1)
    int count = 1;

    bool numbered() const { return first >= 0; }
    // The key of one of the row's keys (n from 0 to count - 1).
    QString key(int n = 0) const;
    // The index into the arrays of the n-th key (0 for a plain row).
    int index(int n) const { return numbered() ? first + n : 0; }
};

// Every key of [Device], [Program], [Output] and [Macro], in the writer's order.
std::span<const Row> rows();

// The row of a key (nullptr when the table has none); numbered keys by
// their full name (InitString3, Caption12).
const Row *find(const QString &section, const QString &key, int *n = nullptr);

// The default of the n-th key of a row.
Value defaultValue(const Row &row, int n, const QString &detectedFont);

// Reading and writing one key of a row with its kind's rules (the clamp
// applied on reading).
Value read(const Row &row, int n, const IniDocument &doc, const QString &detectedFont);
void write(const Row &row, int n, IniDocument &doc, const Value &value);

// The value in a SettingsFile and in the shared state.
Value fileValue(const Row &row, int n, const SettingsFile &s);
void setFileValue(const Row &row, int n, SettingsFile &s, const Value &value);
bool hasShared(const Row &row);
Value sharedValue(const Row &row, int n);
void setSharedValue(const Row &row, int n, const Value &value);

// The value as the file writes it (Bool "1"/"0", numbers in thousandths
// where the kind says so).
QString fileText(const Row &row, const Value &value);

// Every row's default into the settings (the SettingsFile constructor).
void applyDefaults(SettingsFile &s, const QString &detectedFont);

// After loading: every row copied into the shared state (Copy::Both and
// Copy::InOnly). Before saving: the Copy::Both rows taken back.
void copyToShared(const SettingsFile &s);
void copyFromShared(SettingsFile &s);

}   // namespace SettingsKeys
