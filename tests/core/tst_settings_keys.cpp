// The key table of the settings file, walked row by row: every key, given a
// value off its default in a file of its own, is read into the field of
// SettingsFile it belongs to, copied into the shared variable it belongs to
// (both named here independently of the table), taken back from there, and
// written with the same text, over the file and into a new one; without the
// key every field and shared variable holds its default.
#include "core/settings_keys.h"

#include <QtTest>

#include <functional>

namespace {

using SettingsKeys::Row;

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString milli(double v)
{
    return QString::number(SettingsFormat::toThousandths(v));
}

// Where a key's value must land, named without the table: the field of
// SettingsFile and (when the key has one) the shared variable, as text in
// the file's format.
struct Place {
    QString section;
    QString key;
    std::function<QString(const SettingsFile &)> file;
    std::function<QString()> shared;   // empty: no shared variable
    bool readOnly = false;             // read into the shared state, never taken back nor written
};

QList<Place> places()
{
    using S = SettingsFile;
    QList<Place> p;
    auto add = [&p](const char *section, const QString &key, std::function<QString(const S &)> file,
                    std::function<QString()> shared = {}) {
        p.append({section, key, file, shared});
    };
    // [Device]
    add("Device", "Address", [](const S &s) { return s.Address; });
    add("Device", "Port", [](const S &s) { return s.Port; });
    add(
        "Device", "ResetOnConnect", [](const S &s) { return flag(s.ResetOnConnect); },
        [] { return flag(Settings.ResetOnConnect); });
    add(
        "Device", "StopSequenceAtDisconnect", [](const S &s) { return flag(s.StopSequenceAtDisconnect); },
        [] { return flag(Settings.StopSequenceAtDisconnect); });
    add("Device", "RestartProgramAtEnd", [](const S &s) { return flag(s.RestartProgramAtEnd); });
    add("Device", "FastMode", [](const S &s) { return flag(s.FastMode); });
    add("Device", "CurrentFilter", [](const S &s) { return flag(s.CurrentFilter); });
    add("Device", "ConnectAutomatically", [](const S &s) { return flag(s.ConnectAutomatically); });
    add("Device", "GetWebStatus", [](const S &s) { return flag(s.GetWebStatus); });
    add(
        "Device", "WebPort", [](const S &s) { return s.WebPort; }, [] { return Settings.WebPort; });
    add(
        "Device", "PUD2Title", [](const S &s) { return flag(s.PUD2Title); }, [] { return flag(Settings.Pud2Title); });
    add(
        "Device", "DoDiscoveryAfterShow", [](const S &s) { return flag(s.DoDiscoveryAfterShow); },
        [] { return flag(Settings.SearchOnShow); });
    add(
        "Device", "ConfigAccessCode", [](const S &s) { return s.ConfigAccessCode; },
        [] { return Settings.ConfigAccessCode; });
    p.last().readOnly = true;
    add(
        "Device", "SaveMeasEvery", [](const S &s) { return QString::number(s.SaveMeasEvery); },
        [] { return QString::number(Settings.SaveMeasEvery.load()); });
    add(
        "Device", "GraphAddEvery", [](const S &s) { return QString::number(s.GraphAddEvery); },
        [] { return QString::number(Session.GraphAddEvery.load()); });
    // [Program]
    add("Program", "TaskbarVAW", [](const S &s) { return flag(s.TaskbarVAW); });
    add("Program", "OnOutClearStat", [](const S &s) { return flag(s.OnOutClearStat); });
    add("Program", "LessDigits", [](const S &s) { return flag(s.LessDigits); });
    add(
        "Program", "DirForSN", [](const S &s) { return flag(s.DirForSN); }, [] { return flag(Settings.DirForSN); });
    add(
        "Program", "DisableColorBySN", [](const S &s) { return flag(s.DisableColorBySN); },
        [] { return flag(Settings.DisableColorBySN); });
    add("Program", "EnableSearchPSU", [](const S &s) { return flag(s.EnableSearchPSU); });
    add("Program", "EnableComm", [](const S &s) { return flag(s.EnableComm); });
    add("Program", "EnableAllowFirewall", [](const S &s) { return flag(s.EnableAllowFirewall); });
    add("Program", "WideWindow", [](const S &s) { return flag(s.WideWindow); });
    add(
        "Program", "MonospaceFont", [](const S &s) { return s.MonospaceFont; }, [] { return Settings.MonospaceFont; });
    add("Program", "DisplaysFontSize", [](const S &s) { return QString::number(s.DisplaysFontSize); });
    add(
        "Program", "DefaultWatt", [](const S &s) { return milli(s.DefaultWatt); },
        [] { return milli(Settings.DefaultWatt); });
    add(
        "Program", "DefNegWatt", [](const S &s) { return milli(s.DefNegWatt); },
        [] { return milli(Settings.DefNegWatt); });
    add(
        "Program", "DefNegAmp", [](const S &s) { return milli(s.DefNegAmp); },
        [] { return milli(Settings.DefNegAmp); });
    // [Output]
    add(
        "Output", "OutputCheck", [](const S &s) { return flag(s.OutputCheck); },
        [] { return flag(Settings.OutputCheck); });
    add(
        "Output", "CheckRES", [](const S &s) { return flag(s.CheckRES); }, [] { return flag(Settings.CheckResOn); });
    add(
        "Output", "CheckPOW", [](const S &s) { return flag(s.CheckPOW); }, [] { return flag(Settings.CheckPowOn); });
    add(
        "Output", "CheckVOLT", [](const S &s) { return flag(s.CheckVOLT); }, [] { return flag(Settings.CheckVoltOn); });
    add(
        "Output", "CheckAMP", [](const S &s) { return flag(s.CheckAMP); }, [] { return flag(Settings.CheckAmpOn); });
    add(
        "Output", "MeasDelay", [](const S &s) { return QString::number(s.MeasDelay); },
        [] { return QString::number(Settings.CheckDelay.load()); });
    add(
        "Output", "ResMIN", [](const S &s) { return milli(s.ResMIN); }, [] { return milli(Settings.ResMin); });
    add(
        "Output", "ResMAX", [](const S &s) { return milli(s.ResMAX); }, [] { return milli(Settings.ResMax); });
    add(
        "Output", "PowMIN", [](const S &s) { return milli(s.PowMIN); }, [] { return milli(Settings.PowMin); });
    add(
        "Output", "PowMAX", [](const S &s) { return milli(s.PowMAX); }, [] { return milli(Settings.PowMax); });
    add(
        "Output", "VoltMIN", [](const S &s) { return milli(s.VoltMIN); }, [] { return milli(Settings.VoltMin); });
    add(
        "Output", "VoltMAX", [](const S &s) { return milli(s.VoltMAX); }, [] { return milli(Settings.VoltMax); });
    add(
        "Output", "AmpMIN", [](const S &s) { return milli(s.AmpMIN); }, [] { return milli(Settings.AmpMin); });
    add(
        "Output", "AmpMAX", [](const S &s) { return milli(s.AmpMAX); }, [] { return milli(Settings.AmpMax); });
    add(
        "Output", "SetVolt", [](const S &s) { return milli(s.SetVolt); }, [] { return milli(Settings.CheckSetVolt); });
    add(
        "Output", "SetAMP", [](const S &s) { return milli(s.SetAMP); }, [] { return milli(Settings.CheckSetAmp); });
    // Numbered keys
    for (int i = 0; i < SettingsFile::InitStringCount; ++i) {
        const auto k = static_cast<size_t>(i);
        add(
            "Device", QStringLiteral("InitString%1").arg(i), [k](const S &s) { return s.InitString[k]; },
            [k] { return Settings.InitString[k]; });
    }
    for (int i = 1; i <= SettingsFile::MacroCount; ++i) {
        const auto k = static_cast<size_t>(i);
        add(
            "Macro", QStringLiteral("Caption%1").arg(i), [k](const S &s) { return s.Caption[k]; },
            [k] { return Settings.MacroCaptions[k]; });
        add(
            "Macro", QStringLiteral("Command%1").arg(i), [k](const S &s) { return s.Command[k]; },
            [k] { return Settings.MacroCommands[k]; });
    }
    return p;
}

QString id(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// A value off the key's default, in the file's text.
QString offDefault(const Row &row, int n)
{
    const SettingsKeys::Value byDefault = SettingsKeys::defaultValue(row, n, QStringLiteral("Detected Mono"));
    switch (row.kind) {
    case SettingsKeys::Kind::Bool:
        return flag(!std::get<bool>(byDefault));
    case SettingsKeys::Kind::Integer:
        return QString::number(std::get<std::int32_t>(byDefault) + 37);
    case SettingsKeys::Kind::Thousandths:
        return QString::number(SettingsFormat::toThousandths(std::get<double>(byDefault)) + 1234);
    case SettingsKeys::Kind::String:
        break;
    }
    return QStringLiteral("v:%1;x,%2").arg(row.key(n)).arg(n);
}

const QString Detected = QStringLiteral("Detected Mono");

}   // namespace

class TestSettingsKeys : public QObject
{
    Q_OBJECT

    QHash<QString, Place> m_places;

    // Every field and shared variable except the one of `except` holds its
    // default (a key's shared variable only when the shared state was
    // copied from the settings).
    void checkDefaultsExcept(const SettingsFile &s, bool shared, const QString &except)
    {
        for (const Row &row : SettingsKeys::rows()) {
            for (int n = 0; n < row.count; ++n) {
                const QString key = id(QLatin1String(row.section), row.key(n));
                if (key == except)
                    continue;
                QString expected = SettingsKeys::fileText(row, SettingsKeys::defaultValue(row, n, Detected));
                // Macro 3 reads the identification when both its keys are empty.
                if (key == "Macro/Caption3" && except != "Macro/Command3")
                    expected = QStringLiteral("Read Identification");
                if (key == "Macro/Command3" && except != "Macro/Caption3")
                    expected = QStringLiteral("*idn?");
                const Place &place = m_places[key];
                if (place.file(s) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 is \"%2\" in the settings, not its default \"%3\" (%4 set)")
                                         .arg(key, place.file(s), expected, except)));
                if (shared && place.shared && place.shared() != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 is \"%2\" in the shared state, not its default \"%3\" (%4 set)")
                                         .arg(key, place.shared(), expected, except)));
            }
        }
    }

private slots:
    void initTestCase()
    {
        for (const Place &p : places())
            m_places.insert(id(p.section, p.key), p);
    }

    // The table holds exactly the keys named here, each once; a key has a
    // shared variable exactly where one is named here; the table finds each.
    void everyKeyOnce()
    {
        QSet<QString> seen;
        for (const Row &row : SettingsKeys::rows()) {
            for (int n = 0; n < row.count; ++n) {
                const QString key = id(QLatin1String(row.section), row.key(n));
                QVERIFY2(m_places.contains(key), qPrintable(key + " is not a known key"));
                QVERIFY2(!seen.contains(key.toLower()), qPrintable(key + " twice"));
                seen.insert(key.toLower());
                QCOMPARE(SettingsKeys::hasShared(row), bool(m_places[key].shared));
                int found = -1;
                QCOMPARE(SettingsKeys::find(QLatin1String(row.section), row.key(n).toUpper(), &found), &row);
                QCOMPARE(found, n);
            }
        }
        QCOMPARE(seen.size(), m_places.size());
        QCOMPARE(SettingsKeys::find("Device", "InitString6"), nullptr);
        QCOMPARE(SettingsKeys::find("Macro", "Caption0"), nullptr);
        QCOMPARE(SettingsKeys::find("Output", "Port"), nullptr);
    }

    // Without any key: every field takes its default, and so does every
    // shared variable once copied; a new SettingsFile starts with them too
    // (the monospace family and macro 3 empty: they are decided on loading).
    void defaultsWhenMissing()
    {
        SettingsFile s;
        s.load(IniDocument::parse("[Device]\nOther=1\n"), Detected);
        SettingsKeys::copyToShared(s);
        checkDefaultsExcept(s, true, QString());

        const SettingsFile fresh;
        for (const Row &row : SettingsKeys::rows()) {
            for (int n = 0; n < row.count; ++n) {
                const QString key = id(QLatin1String(row.section), row.key(n));
                QCOMPARE(m_places[key].file(fresh),
                         SettingsKeys::fileText(row, SettingsKeys::defaultValue(row, n, QString())));
            }
        }
    }

    void everyRow_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        for (const Row &row : SettingsKeys::rows()) {
            for (int n = 0; n < row.count; ++n)
                QTest::newRow(qPrintable(id(QLatin1String(row.section), row.key(n))))
                    << QString::fromLatin1(row.section) << row.key(n);
        }
    }
    // One key off its default: read into its field, copied into its shared
    // variable, taken back, and written with the same text; nothing else
    // moves.
    void everyRow()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        int n = 0;
        const Row *row = SettingsKeys::find(section, key, &n);
        QVERIFY(row);
        const Place &place = m_places[id(section, key)];
        const QString value = offDefault(*row, n);
        const QByteArray file = "[" + section.toUtf8() + "]\r\n" + key.toUtf8() + "=" + value.toUtf8()
                                + "\r\n[Vendor]\r\nCalibrated=2024-01-02\r\n";

        // The shared state starts from the defaults.
        SettingsFile defaults;
        defaults.load(IniDocument(), Detected);
        SettingsKeys::copyToShared(defaults);

        const IniDocument doc = IniDocument::parse(file);
        SettingsFile s;
        s.load(doc, Detected);
        QCOMPARE(place.file(s), value);
        SettingsKeys::copyToShared(s);
        if (place.shared)
            QCOMPARE(place.shared(), value);
        checkDefaultsExcept(s, true, id(section, key));

        // Taken back from the shared state into settings that hold the
        // defaults (keys without a shared variable, and the read-only access
        // code, keep them).
        SettingsFile back = defaults;
        SettingsKeys::copyFromShared(back);
        if (place.shared && !place.readOnly)
            QCOMPARE(place.file(back), value);
        else
            QCOMPARE(place.file(back), place.file(defaults));
        checkDefaultsExcept(back, false, id(section, key));

        // Written over the file: unchanged, byte for byte, apart from the
        // keys the file did not have.
        IniDocument over = doc;
        s.save(over);
        QCOMPARE(over.value(section, key), std::optional<QString>(value));
        QVERIFY(over.toBytes().startsWith(file.left(file.indexOf("[Vendor]"))));
        QVERIFY(over.toBytes().contains("[Vendor]\r\nCalibrated=2024-01-02\r\n"));

        // Written into a new file: the same text, read back the same.
        IniDocument fresh;
        s.save(fresh);
        if (!place.readOnly) {
            QCOMPARE(fresh.value(section, key), std::optional<QString>(value));
            SettingsFile again;
            again.load(IniDocument::parse(fresh.toBytes()), Detected);
            QCOMPARE(place.file(again), value);
        } else {
            QVERIFY(!fresh.hasKey(section, key));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settings_keys.moc"
