#include "core/settings_file.h"

#include "core/rounding.h"
#include "core/text_formats.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace SettingsFormat {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString withoutBlanks(const QString &text)
{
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
    return t.at(0) == QLatin1Char('1');
}

bool readBool(const IniDocument &doc, const QString &section, const QString &key, bool defaultValue)
{
    const auto v = doc.value(section, key);
    if (!v)
        return defaultValue;
    return parseBool(*v).value_or(defaultValue);
}

void writeBool(IniDocument &doc, const QString &section, const QString &key, bool value)
{
    // A value that already reads as this one stays as the user wrote it.
    const auto v = doc.value(section, key);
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
    const qsizetype digits = first;
    while (first + 1 < t.size() && t.at(first) == QLatin1Char('0'))
        ++first;
    if (t.size() - first > 16)
        return std::nullopt;
    std::string s;
    s.reserve(static_cast<size_t>(t.size() - first + 1));
    if (digits == 1)
        s.push_back('-');
    for (qsizetype i = digits; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        if (i >= first)
            s.push_back(static_cast<char>(c));
    }
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::int32_t readInteger(const IniDocument &doc, const QString &section, const QString &key,
                         std::int32_t defaultValue)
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
    if (v) {
        const auto old = parseInteger(*v);
        if (old && *old == value)
            return;
    }
    doc.setValueBetweenBlanks(section, key, QString::number(value));
}

std::int32_t toThousandths(double value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = RoundHalfEven(value * 1000.0);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (scaled <= lo)
        return std::numeric_limits<std::int32_t>::min();
    if (scaled >= hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled);
}

double readThousandths(const IniDocument &doc, const QString &section, const QString &key,
                       std::int32_t defaultThousandths)
{
    return readInteger(doc, section, key, defaultThousandths) * 0.001;
}

void writeThousandths(IniDocument &doc, const QString &section, const QString &key, double value)
{
    writeInteger(doc, section, key, toThousandths(value));
}

QString readString(const IniDocument &doc, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    return doc.value(section, key, defaultValue);
}

void writeString(IniDocument &doc, const QString &section, const QString &key, const QString &value)
{
    doc.setValue(section, key, value);
}

QString indexedKey(const char *name, int index)
{
    if (index < 0)
        index = 0;
    if (index > 999)
        index = 999;
    return QLatin1String(name) + ThreeDigits(static_cast<std::uint16_t>(index));
}

} // namespace SettingsFormat

using namespace SettingsFormat;

namespace {

const QString Device = QStringLiteral("Device");
const QString Output = QStringLiteral("Output");
const QString Program = QStringLiteral("Program");
const QString Macro = QStringLiteral("Macro");

QString numbered(const char *name, int i)
{
    return QLatin1String(name) + QString::number(i);
}

} // namespace

void SettingsFile::load(const IniDocument &doc, const QString &detectedFont)
{
    // [Device]
    Address = readString(doc, Device, QStringLiteral("Address"), QString());
    Port = readString(doc, Device, QStringLiteral("Port"), QStringLiteral("8462"));
    for (int i = 0; i < InitStringCount; ++i)
        InitString[static_cast<size_t>(i)] = readString(doc, Device, numbered("InitString", i),
                                                        i == 0 ? QStringLiteral("syst:fro:hig") : QString());
    ResetOnConnect = readBool(doc, Device, QStringLiteral("ResetOnConnect"), true);
    StopSequenceAtDisconnect = readBool(doc, Device, QStringLiteral("StopSequenceAtDisconnect"), true);
    DoDiscoveryAfterShow = readBool(doc, Device, QStringLiteral("DoDiscoveryAfterShow"), false);
    ConfigAccessCode = readString(doc, Device, QStringLiteral("ConfigAccessCode"), DefaultConfigAccessCode);
    RestartProgramAtEnd = readBool(doc, Device, QStringLiteral("RestartProgramAtEnd"), false);
    FastMode = readBool(doc, Device, QStringLiteral("FastMode"), false);
    CurrentFilter = readBool(doc, Device, QStringLiteral("CurrentFilter"), false);
    ConnectAutomatically = readBool(doc, Device, QStringLiteral("ConnectAutomatically"), false);
    GetWebStatus = readBool(doc, Device, QStringLiteral("GetWebStatus"), false);
    WebPort = readString(doc, Device, QStringLiteral("WebPort"), QStringLiteral("80"));
    PUD2Title = readBool(doc, Device, QStringLiteral("PUD2Title"), true);
    SaveMeasEvery = readInteger(doc, Device, QStringLiteral("SaveMeasEvery"), 10);
    GraphAddEvery = readInteger(doc, Device, QStringLiteral("GraphAddEvery"), 20);

    // [Output]
    OutputCheck = readBool(doc, Output, QStringLiteral("OutputCheck"), false);
    CheckRES = readBool(doc, Output, QStringLiteral("CheckRES"), false);
    CheckPOW = readBool(doc, Output, QStringLiteral("CheckPOW"), false);
    CheckVOLT = readBool(doc, Output, QStringLiteral("CheckVOLT"), false);
    CheckAMP = readBool(doc, Output, QStringLiteral("CheckAMP"), false);
    MeasDelay = readInteger(doc, Output, QStringLiteral("MeasDelay"), 200);
    ResMIN = readThousandths(doc, Output, QStringLiteral("ResMIN"), 400);
    ResMAX = readThousandths(doc, Output, QStringLiteral("ResMAX"), 1200);
    PowMIN = readThousandths(doc, Output, QStringLiteral("PowMIN"), 1300);
    PowMAX = readThousandths(doc, Output, QStringLiteral("PowMAX"), 1400);
    VoltMIN = readThousandths(doc, Output, QStringLiteral("VoltMIN"), 1500);
    VoltMAX = readThousandths(doc, Output, QStringLiteral("VoltMAX"), 1600);
    AmpMIN = readThousandths(doc, Output, QStringLiteral("AmpMIN"), 1700);
    AmpMAX = readThousandths(doc, Output, QStringLiteral("AmpMAX"), 1800);
    SetVolt = readThousandths(doc, Output, QStringLiteral("SetVolt"), 1900);
    SetAMP = readThousandths(doc, Output, QStringLiteral("SetAMP"), 2000);

    // [Program]
    TaskbarVAW = readBool(doc, Program, QStringLiteral("TaskbarVAW"), false);
    OnOutClearStat = readBool(doc, Program, QStringLiteral("OnOutClearStat"), false);
    LessDigits = readBool(doc, Program, QStringLiteral("LessDigits"), true);
    DirForSN = readBool(doc, Program, QStringLiteral("DirForSN"), true);
    EnableSearchPSU = readBool(doc, Program, QStringLiteral("EnableSearchPSU"), true);
    EnableComm = readBool(doc, Program, QStringLiteral("EnableComm"), true);
    EnableAllowFirewall = readBool(doc, Program, QStringLiteral("EnableAllowFirewall"), true);
    DisableColorBySN = readBool(doc, Program, QStringLiteral("DisableColorBySN"), false);
    WideWindow = readBool(doc, Program, QStringLiteral("WideWindow"), false);
    DefaultWatt = readThousandths(doc, Program, QStringLiteral("DefaultWatt"), -1000);
    DefNegWatt = readThousandths(doc, Program, QStringLiteral("DefNegWatt"), 1000);
    DefNegAmp = readThousandths(doc, Program, QStringLiteral("DefNegAmp"), 1000);
    DisplaysFontSize = readInteger(doc, Program, QStringLiteral("DisplaysFontSize"), 32);
    MonospaceFont = readString(doc, Program, QStringLiteral("MonospaceFont"), detectedFont);

    if (MeasDelay < MeasDelayMin)
        MeasDelay = MeasDelayMin;
    if (MeasDelay > MeasDelayMax)
        MeasDelay = MeasDelayMax;

    // [Macro]
    for (int i = 1; i <= MacroCount; ++i) {
        Caption[static_cast<size_t>(i)] = readString(doc, Macro, numbered("Caption", i), QString());
        Command[static_cast<size_t>(i)] = readString(doc, Macro, numbered("Command", i), QString());
    }
    if (Caption[3].isEmpty() && Command[3].isEmpty()) {
        Caption[3] = QStringLiteral("Read Identification");
        Command[3] = QStringLiteral("*idn?");
    }
}

void SettingsFile::save(IniDocument &doc, const std::function<void(IniDocument &)> &writeProgram) const
{
    // [Device]
    writeString(doc, Device, QStringLiteral("Address"), Address);
    writeString(doc, Device, QStringLiteral("Port"), Port);
    writeBool(doc, Device, QStringLiteral("ResetOnConnect"), ResetOnConnect);
    writeBool(doc, Device, QStringLiteral("StopSequenceAtDisconnect"), StopSequenceAtDisconnect);
    writeBool(doc, Device, QStringLiteral("RestartProgramAtEnd"), RestartProgramAtEnd);
    writeBool(doc, Device, QStringLiteral("FastMode"), FastMode);
    writeBool(doc, Device, QStringLiteral("CurrentFilter"), CurrentFilter);
    writeBool(doc, Device, QStringLiteral("ConnectAutomatically"), ConnectAutomatically);
    writeBool(doc, Device, QStringLiteral("GetWebStatus"), GetWebStatus);
    writeString(doc, Device, QStringLiteral("WebPort"), WebPort);
    writeBool(doc, Device, QStringLiteral("PUD2Title"), PUD2Title);
    writeBool(doc, Device, QStringLiteral("DoDiscoveryAfterShow"), DoDiscoveryAfterShow);
    writeInteger(doc, Device, QStringLiteral("SaveMeasEvery"), SaveMeasEvery);
    writeInteger(doc, Device, QStringLiteral("GraphAddEvery"), GraphAddEvery);

    // [Program]
    writeBool(doc, Program, QStringLiteral("TaskbarVAW"), TaskbarVAW);
    writeBool(doc, Program, QStringLiteral("OnOutClearStat"), OnOutClearStat);
    writeBool(doc, Program, QStringLiteral("LessDigits"), LessDigits);
    writeBool(doc, Program, QStringLiteral("DirForSN"), DirForSN);
    writeBool(doc, Program, QStringLiteral("DisableColorBySN"), DisableColorBySN);
    writeBool(doc, Program, QStringLiteral("EnableSearchPSU"), EnableSearchPSU);
    writeBool(doc, Program, QStringLiteral("EnableComm"), EnableComm);
    writeBool(doc, Program, QStringLiteral("EnableAllowFirewall"), EnableAllowFirewall);
    writeBool(doc, Program, QStringLiteral("WideWindow"), WideWindow);
    writeString(doc, Program, QStringLiteral("MonospaceFont"), MonospaceFont);
    writeInteger(doc, Program, QStringLiteral("DisplaysFontSize"), DisplaysFontSize);
    writeThousandths(doc, Program, QStringLiteral("DefaultWatt"), DefaultWatt);
    writeThousandths(doc, Program, QStringLiteral("DefNegWatt"), DefNegWatt);
    writeThousandths(doc, Program, QStringLiteral("DefNegAmp"), DefNegAmp);

    // [Output]
    writeBool(doc, Output, QStringLiteral("OutputCheck"), OutputCheck);
    writeBool(doc, Output, QStringLiteral("CheckRES"), CheckRES);
    writeBool(doc, Output, QStringLiteral("CheckPOW"), CheckPOW);
    writeBool(doc, Output, QStringLiteral("CheckVOLT"), CheckVOLT);
    writeBool(doc, Output, QStringLiteral("CheckAMP"), CheckAMP);
    writeInteger(doc, Output, QStringLiteral("MeasDelay"), MeasDelay);
    writeThousandths(doc, Output, QStringLiteral("ResMIN"), ResMIN);
    writeThousandths(doc, Output, QStringLiteral("ResMAX"), ResMAX);
    writeThousandths(doc, Output, QStringLiteral("PowMIN"), PowMIN);
    writeThousandths(doc, Output, QStringLiteral("PowMAX"), PowMAX);
    writeThousandths(doc, Output, QStringLiteral("VoltMIN"), VoltMIN);
    writeThousandths(doc, Output, QStringLiteral("VoltMAX"), VoltMAX);
    writeThousandths(doc, Output, QStringLiteral("AmpMIN"), AmpMIN);
    writeThousandths(doc, Output, QStringLiteral("AmpMAX"), AmpMAX);
    writeThousandths(doc, Output, QStringLiteral("SetVolt"), SetVolt);
    writeThousandths(doc, Output, QStringLiteral("SetAMP"), SetAMP);

    // [Device], the init strings
    for (int i = 0; i < InitStringCount; ++i)
        writeString(doc, Device, numbered("InitString", i), InitString[static_cast<size_t>(i)]);

    if (writeProgram)
        writeProgram(doc);

    // [Macro]
    for (int i = 1; i <= MacroCount; ++i) {
        writeString(doc, Macro, numbered("Caption", i), Caption[static_cast<size_t>(i)]);
        writeString(doc, Macro, numbered("Command", i), Command[static_cast<size_t>(i)]);
    }
}

// ---------------------------------------------------------------------------

namespace SettingsStore {

QString filePath(const QString &configDir)
{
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
    if (!configDir.isEmpty())
        QDir().mkpath(configDir);
    QString error;
    const QString path = filePath(configDir);
    if (!result.document.loadFile(path, &error)) {
        result.readable = false;
        result.error = QStringLiteral("Configuration not loaded, the defaults are used: ") + error
            + QLatin1Char('\n') + path;
        result.document = IniDocument();
    }
    result.exists = QFileInfo::exists(path);
    settings.load(result.document, detectedFont);
    return result;
}

QString loadedText(const QString &path, const LoadResult &result)
{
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
    if (!doc.loadFile(path, &error)) {
        result.error = QStringLiteral("Configuration not saved: the existing file could not be read (") + error
            + QStringLiteral("), its other settings would be lost.\n") + path;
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

} // namespace SettingsStore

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
    int size = wanted < 1 ? 1 : (wanted > MaxDisplayFontSize ? MaxDisplayFontSize : wanted);
    while (size > 1) {
        std::int64_t h = pixelHeight ? pixelHeight(size) : 0;
        if (h < 0)
            h = -h;
        if (h + 1 < labelHeight)
            break;
        --size;
        if (stdoutTail)
            *stdoutTail += QLatin1Char(' ') + QString::number(size);
    }
    return size;
}

} // namespace SettingsFonts
