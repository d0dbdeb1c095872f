/*
 * Builds the table of settings keys once and moves each key's value between the file, a
 * SettingsFile field and a shared variable. Each Row holds its section, key name, kind, default, a
 * member pointer into SettingsFile and, when there is one, a pointer to shared state; the builder
 * functions make their types agree. read and write use SettingsFormat on the file side, fileValue
 * and setFileValue go through the member pointer, and sharedValue and setSharedValue go through
 * the shared pointer, all carrying a Value variant. The table's order is the order of loading,
 * saving and lookup.
 */
#include "core/settings_keys.h"

#include "core/ini_document.h"

#include <type_traits>
#include <vector>

namespace SettingsKeys {

namespace {

// Tells a std::array field, which is read or written element by element with a row's number, from
// a plain field. The partial specialisation matches any element type and size.
template <typename T>
constexpr bool IsArray = false;
template <typename T, std::size_t N>
constexpr bool IsArray<std::array<T, N>> = true;

// Serves as the MeasDelay row's clamp: 3 reads as 10 and 9000 as 5000.
std::int32_t clampMeasDelay(std::int32_t ms)
{
    if (ms < SettingsFile::MeasDelayMin)
        return SettingsFile::MeasDelayMin;
    if (ms > SettingsFile::MeasDelayMax)
        return SettingsFile::MeasDelayMax;
    return ms;
}

// The rows are made through these, so that a row's kind, default, field and
// shared variable always agree in type.
Row boolKey(const char *section, const char *name, bool byDefault, bool SettingsFile::*file,
            SharedAtomic<bool> *shared = nullptr)
{
    // number holds a boolean default as 1 or 0, which read and defaultValue compare with 0.
    Row r{section, name, Kind::Bool};
    r.number = byDefault ? 1 : 0;
    r.file = file;
    // Only a key given a shared variable is set to copy both ways. A key without one keeps
    // whatever Row sets for shared and copy on its own.
    if (shared) {
        r.shared = shared;
        r.copy = Copy::Both;
    }
    return r;
}

Row integerKey(const char *section, const char *name, std::int32_t byDefault, std::int32_t SettingsFile::*file,
               SharedAtomic<std::int32_t> *shared = nullptr, std::int32_t (*clamp)(std::int32_t) = nullptr)
{
    Row r{section, name, Kind::Integer};
    r.number = byDefault;
    r.file = file;
    if (shared) {
        r.shared = shared;
        r.copy = Copy::Both;
    }
    // clamp may be null; read applies it only when it is set.
    r.clamp = clamp;
    return r;
}

Row thousandthsKey(const char *section, const char *name, std::int32_t byDefault, double SettingsFile::*file,
                   SharedAtomic<double> *shared = nullptr)
{
    Row r{section, name, Kind::Thousandths};
    // The default is given in thousandths, as the file stores it, so 1500 reads as 1.5.
    r.number = byDefault;
    r.file = file;
    if (shared) {
        r.shared = shared;
        r.copy = Copy::Both;
    }
    return r;
}

Row stringKey(const char *section, const char *name, const QString &byDefault, QString SettingsFile::*file,
              QString *shared = nullptr)
{
    Row r{section, name, Kind::String};
    r.text = byDefault;
    r.file = file;
    if (shared) {
        r.shared = shared;
        r.copy = Copy::Both;
    }
    return r;
}

// Keys name + first .. name + (first + count - 1), each the element of the
// same number in the arrays.
template <typename FileArray, typename SharedArray>
Row numberedStrings(const char *section, const char *name, int first, int count, const char *byDefault,
                    FileArray SettingsFile::*file, SharedArray *shared)
{
    // The file and shared arrays must have the same length, so an element number valid for one is
    // valid for the other.
    static_assert(std::tuple_size_v<FileArray> == std::tuple_size_v<SharedArray>);
    Row r{section, name, Kind::String};
    // All keys of a range share one default. That is why the first InitString row has a count of
    // 1: it gives key 0 a different default from keys 1..5.
    r.text = QString::fromLatin1(byDefault);
    r.file = file;
    r.shared = shared;
    r.copy = Copy::Both;
    r.first = first;
    r.count = count;
    return r;
}

// The monospace family found on this computer is the default.
Row withDetectedFontDefault(Row r)
{
    // For such rows defaultValue returns the detected font instead of the row's text.
    r.detectedFontDefault = true;
    return r;
}

// Read into the shared state, never written: the user's line stays as it is.
Row readOnly(Row r)
{
    // InOnly lets copyToShared copy the value out but keeps copyFromShared from taking it back,
    // and written false makes save skip the row.
    r.copy = Copy::InOnly;
    r.written = false;
    return r;
}

std::vector<Row> makeRows()
{
    using S = SettingsFile;
    const char *device = "Device";
    const char *program = "Program";
    const char *output = "Output";
    const char *macro = "Macro";
    // The order of this list is the order in which load reads the keys, save writes them and find
    // searches them. Save writes the program's sections just before the first Macro row.
    return {
        // [Device]
        stringKey(device, "Address", "", &S::Address),
        stringKey(device, "Port", "8462", &S::Port),
        boolKey(device, "ResetOnConnect", true, &S::ResetOnConnect, &Settings.ResetOnConnect),
        boolKey(device, "StopSequenceAtDisconnect", true, &S::StopSequenceAtDisconnect,
                &Settings.StopSequenceAtDisconnect),
        boolKey(device, "RestartProgramAtEnd", false, &S::RestartProgramAtEnd),
        boolKey(device, "FastMode", false, &S::FastMode),
        boolKey(device, "CurrentFilter", false, &S::CurrentFilter),
        boolKey(device, "ConnectAutomatically", false, &S::ConnectAutomatically),
        boolKey(device, "GetWebStatus", false, &S::GetWebStatus),
        stringKey(device, "WebPort", "80", &S::WebPort, &Settings.WebPort),
        boolKey(device, "PUD2Title", true, &S::PUD2Title, &Settings.Pud2Title),
        boolKey(device, "DoDiscoveryAfterShow", false, &S::DoDiscoveryAfterShow, &Settings.SearchOnShow),
        // The units' access code: a secret, never logged or shown.
        readOnly(stringKey(device, "ConfigAccessCode", DefaultConfigAccessCode, &S::ConfigAccessCode,
                           &Settings.ConfigAccessCode)),
        integerKey(device, "SaveMeasEvery", 10, &S::SaveMeasEvery, &Settings.SaveMeasEvery),
        integerKey(device, "GraphAddEvery", 20, &S::GraphAddEvery, &Session.GraphAddEvery),

        // [Program]
        boolKey(program, "TaskbarVAW", false, &S::TaskbarVAW),
        boolKey(program, "OnOutClearStat", false, &S::OnOutClearStat),
        boolKey(program, "LessDigits", true, &S::LessDigits),
        boolKey(program, "DirForSN", true, &S::DirForSN, &Settings.DirForSN),
        boolKey(program, "DisableColorBySN", false, &S::DisableColorBySN, &Settings.DisableColorBySN),
        boolKey(program, "EnableSearchPSU", true, &S::EnableSearchPSU),
        boolKey(program, "EnableComm", true, &S::EnableComm),
        boolKey(program, "EnableAllowFirewall", true, &S::EnableAllowFirewall),
        boolKey(program, "WideWindow", false, &S::WideWindow),
        withDetectedFontDefault(stringKey(program, "MonospaceFont", "", &S::MonospaceFont, &Settings.MonospaceFont)),
        integerKey(program, "DisplaysFontSize", 32, &S::DisplaysFontSize),
        thousandthsKey(program, "DefaultWatt", -1000, &S::DefaultWatt, &Settings.DefaultWatt),
        thousandthsKey(program, "DefNegWatt", 1000, &S::DefNegWatt, &Settings.DefNegWatt),
        thousandthsKey(program, "DefNegAmp", 1000, &S::DefNegAmp, &Settings.DefNegAmp),

        // [Output]
        boolKey(output, "OutputCheck", false, &S::OutputCheck, &Settings.OutputCheck),
        boolKey(output, "CheckRES", false, &S::CheckRES, &Settings.CheckResOn),
        boolKey(output, "CheckPOW", false, &S::CheckPOW, &Settings.CheckPowOn),
        boolKey(output, "CheckVOLT", false, &S::CheckVOLT, &Settings.CheckVoltOn),
        boolKey(output, "CheckAMP", false, &S::CheckAMP, &Settings.CheckAmpOn),
        integerKey(output, "MeasDelay", 200, &S::MeasDelay, &Settings.CheckDelay, clampMeasDelay),
        thousandthsKey(output, "ResMIN", 400, &S::ResMIN, &Settings.ResMin),
        thousandthsKey(output, "ResMAX", 1200, &S::ResMAX, &Settings.ResMax),
        thousandthsKey(output, "PowMIN", 1300, &S::PowMIN, &Settings.PowMin),
        thousandthsKey(output, "PowMAX", 1400, &S::PowMAX, &Settings.PowMax),
        thousandthsKey(output, "VoltMIN", 1500, &S::VoltMIN, &Settings.VoltMin),
        thousandthsKey(output, "VoltMAX", 1600, &S::VoltMAX, &Settings.VoltMax),
        thousandthsKey(output, "AmpMIN", 1700, &S::AmpMIN, &Settings.AmpMin),
        thousandthsKey(output, "AmpMAX", 1800, &S::AmpMAX, &Settings.AmpMax),
        thousandthsKey(output, "SetVolt", 1900, &S::SetVolt, &Settings.CheckSetVolt),
        thousandthsKey(output, "SetAMP", 2000, &S::SetAMP, &Settings.CheckSetAmp),

        // [Device], the init strings, at the end of their section
        numberedStrings(device, "InitString", 0, 1, "syst:fro:hig", &S::InitString, &Settings.InitString),
        numberedStrings(device, "InitString", 1, SettingsFile::InitStringCount - 1, "", &S::InitString,
                        &Settings.InitString),

        // [Macro]: captions and commands over the same numbers are written
        // number by number (Caption1, Command1, Caption2, ...).
        numberedStrings(macro, "Caption", 1, SettingsFile::MacroCount, "", &S::Caption, &Settings.MacroCaptions),
        numberedStrings(macro, "Command", 1, SettingsFile::MacroCount, "", &S::Command, &Settings.MacroCommands),
    };
}

}   // namespace

// An unnumbered row's key is its name. A numbered one appends first + n in plain decimal without
// padding: Caption with first 1 and n 0 gives Caption1, and InitString with first 1 and n 2 gives
// InitString3.
QString Row::key(int n) const
{
    if (!numbered())
        return QLatin1String(name);
    return QLatin1String(name) + QString::number(first + n);
}

std::span<const Row> rows()
{
    // The table is built on the first call and kept from then on. C++ runs a function-local
    // static's initialisation once even with several threads, and the span stays valid because the
    // vector is never changed.
    static const std::vector<Row> table = makeRows();
    return table;
}

const Row *find(const QString &section, const QString &key, int *n)
{
    for (const Row &r : rows()) {
        // Section and key are compared without regard to case, and the first row in table order
        // that matches wins. *n gets the number within the row, not the key's digits: InitString3
        // gives the second InitString row with n 2.
        if (section.compare(QLatin1String(r.section), Qt::CaseInsensitive) != 0)
            continue;
        for (int i = 0; i < r.count; ++i) {
            if (key.compare(r.key(i), Qt::CaseInsensitive) == 0) {
                if (n)
                    *n = i;
                return &r;
            }
        }
    }
    // nullptr for any section or key that the table does not hold.
    return nullptr;
}

// n is not used, since a numbered row has one default for all its keys.
Value defaultValue(const Row &row, int, const QString &detectedFont)
{
    switch (row.kind) {
    case Kind::Bool:
        return row.number != 0;
    case Kind::Integer:
        return row.number;
    case Kind::Thousandths:
        return row.number * 0.001;
    case Kind::String:
        break;
    }
    // Only String rows reach this line; detectedFontDefault picks the detected family over the
    // stored text.
    return row.detectedFontDefault ? detectedFont : row.text;
}

Value read(const Row &row, int n, const IniDocument &doc, const QString &detectedFont)
{
    using namespace SettingsFormat;
    const QString section = QLatin1String(row.section);
    const QString key = row.key(n);
    switch (row.kind) {
    case Kind::Bool:
        return readBool(doc, section, key, row.number != 0);
    case Kind::Integer: {
        // The clamp runs after reading, so a missing key's default passes through it too.
        const std::int32_t v = readInteger(doc, section, key, row.number);
        return row.clamp ? row.clamp(v) : v;
    }
    case Kind::Thousandths:
        return readThousandths(doc, section, key, row.number);
    case Kind::String:
        break;
    }
    // String reads take their default from defaultValue, so a missing MonospaceFont falls back to
    // the detected family.
    return readString(doc, section, key, std::get<QString>(defaultValue(row, n, detectedFont)));
}

void write(const Row &row, int n, IniDocument &doc, const Value &value)
{
    using namespace SettingsFormat;
    const QString section = QLatin1String(row.section);
    const QString key = row.key(n);
    switch (row.kind) {
    case Kind::Bool:
        // std::get throws std::bad_variant_access when value does not hold the type of the row's
        // kind. Values therefore have to come from fileValue or sharedValue of the same row.
        writeBool(doc, section, key, std::get<bool>(value));
        return;
    case Kind::Integer:
        // The int32 widens to writeInteger's 64-bit parameter.
        writeInteger(doc, section, key, std::get<std::int32_t>(value));
        return;
    case Kind::Thousandths:
        writeThousandths(doc, section, key, std::get<double>(value));
        return;
    case Kind::String:
        writeString(doc, section, key, std::get<QString>(value));
        return;
    }
}

Value fileValue(const Row &row, int n, const SettingsFile &s)
{
    return std::visit(
        [&](auto member) -> Value {
            // The lambda is instantiated for each member-pointer type in row.file. For an array
            // field it returns the element at row.index(n); otherwise it returns the field itself,
            // converted to Value.
            const auto &field = s.*member;
            if constexpr (IsArray<std::remove_cvref_t<decltype(field)>>)
                return field[static_cast<size_t>(row.index(n))];
            else
                return field;
        },
        row.file);
}

void setFileValue(const Row &row, int n, SettingsFile &s, const Value &value)
{
    std::visit(
        [&](auto member) {
            auto &field = s.*member;
            using Field = std::remove_cvref_t<decltype(field)>;
            // For a plain field, std::get<Field> requires value to hold exactly the field's type.
            // Array fields take QString elements only.
            if constexpr (IsArray<Field>)
                field[static_cast<size_t>(row.index(n))] = std::get<QString>(value);
            else
                field = std::get<Field>(value);
        },
        row.file);
}

bool hasShared(const Row &row)
{
    // A row has a shared variable unless its shared pointer variant holds monostate.
    return !std::holds_alternative<std::monostate>(row.shared);
}

Value sharedValue(const Row &row, int n)
{
    return std::visit(
        [&](auto target) -> Value {
            using Alternative = decltype(target);
            if constexpr (std::is_same_v<Alternative, std::monostate>) {
                // A row without a shared variable yields a default-constructed Value.
                return Value{};
            } else {
                using Target = std::remove_pointer_t<Alternative>;
                // Arrays and QString are read directly. The remaining alternatives are atomics,
                // read with load().
                if constexpr (IsArray<Target>)
                    return (*target)[static_cast<size_t>(row.index(n))];
                else if constexpr (std::is_same_v<Target, QString>)
                    return *target;
                else
                    return target->load();
            }
        },
        row.shared);
}

void setSharedValue(const Row &row, int n, const Value &value)
{
    std::visit(
        [&](auto target) {
            using Alternative = decltype(target);
            if constexpr (!std::is_same_v<Alternative, std::monostate>) {
                using Target = std::remove_pointer_t<Alternative>;
                // Mirrors sharedValue on the writing side. An atomic is stored with the Value
                // alternative of its value_type, and a monostate row is left alone.
                if constexpr (IsArray<Target>)
                    (*target)[static_cast<size_t>(row.index(n))] = std::get<QString>(value);
                else if constexpr (std::is_same_v<Target, QString>)
                    *target = std::get<QString>(value);
                else
                    target->store(std::get<typename Target::value_type>(value));
            }
        },
        row.shared);
}

QString fileText(const Row &row, const Value &value)
{
    switch (row.kind) {
    case Kind::Bool:
        // Gives the text the value would have in the file under the write rules: true gives "1",
        // and a thousandths value of 1.5 gives "1500".
        return std::get<bool>(value) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(std::get<std::int32_t>(value));
    case Kind::Thousandths:
        return QString::number(SettingsFormat::toThousandths(std::get<double>(value)));
    case Kind::String:
        break;
    }
    return std::get<QString>(value);
}

void applyDefaults(SettingsFile &s, const QString &detectedFont)
{
    // Every element of a numbered row gets that row's single default.
    for (const Row &r : rows()) {
        for (int n = 0; n < r.count; ++n)
            setFileValue(r, n, s, defaultValue(r, n, detectedFont));
    }
}

void copyToShared(const SettingsFile &s)
{
    for (const Row &r : rows()) {
        // InOnly rows are copied too, so the read-only access code reaches the shared state.
        if (r.copy == Copy::None)
            continue;
        for (int n = 0; n < r.count; ++n)
            setSharedValue(r, n, fileValue(r, n, s));
    }
}

void copyFromShared(SettingsFile &s)
{
    for (const Row &r : rows()) {
        // Only rows marked Copy::Both are taken back. A change made in the shared state to an
        // InOnly value never returns to the SettingsFile.
        if (r.copy != Copy::Both)
            continue;
        for (int n = 0; n < r.count; ++n)
            setFileValue(r, n, s, sharedValue(r, n));
    }
}

}   // namespace SettingsKeys
