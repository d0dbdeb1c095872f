// Version texts, build facts and the system's facts: the parsers of the
// system files by tables, the getters on this machine.
#include "core/system_info.h"

#include <QTemporaryDir>
#include <QtTest>

#include <gnu/libc-version.h>
#include <sys/utsname.h>

using namespace SystemInfo;

namespace {
// Writes bytes to a file called name inside dir and returns its full path. The path is returned
// whether or not the open succeeded, and a write is attempted only after a successful open; the
// file is closed when f goes out of scope.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}
}   // namespace

// Runs the version, build and system parsers against table rows and temporary files, then runs the
// getters against the real machine.
class TestSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    // The rows cover four-part and three-part texts, the 16-bit limit per part (65535 is accepted,
    // 65536 is rejected), too many parts, non-digits, an empty part, a sign and empty input. back
    // is the expected re-formatted text, in which a three-part input gains a trailing ".0".
    void versionQuad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("back");
        QTest::newRow("four parts") << "1.2.3.4" << true << "1.2.3.4";
        QTest::newRow("three parts") << "1.0.7" << true << "1.0.7.0";
        QTest::newRow("largest") << "65535.0.0.65535" << true << "65535.0.0.65535";
        QTest::newRow("too large") << "65536.0.0.0" << false << "";
        QTest::newRow("five parts") << "1.2.3.4.5" << false << "";
        QTest::newRow("letters") << "1.2a.3.4" << false << "";
        QTest::newRow("empty part") << "1..3.4" << false << "";
        QTest::newRow("negative") << "-1.0.0.0" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void versionQuad()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, back);
        std::array<std::uint16_t, 4> q{9, 9, 9, 9};
        QCOMPARE(ParseVersionQuad(text, q), ok);
        if (ok)
            QCOMPARE(VersionQuadToString(q), back);
        else
            QCOMPARE(VersionQuadToString(q), QStringLiteral("9.9.9.9"));   // untouched
    }

    void resourceStrings()
    {
        // A default VersionResource acts as unloaded: GetResourceStrings returns false and still
        // empties the list, so the "stale" entry is gone. The string getter answers "N/A" and the
        // version getter answers "Not available".
        VersionResource none;
        QStringList list{QStringLiteral("stale")};
        QVERIFY(!GetResourceStrings(none, list));
        QVERIFY(list.isEmpty());
        QCOMPARE(GetVersionString(none, QStringLiteral("CompanyName")), QStringLiteral("N/A"));
        QCOMPARE(GetFileVersion(none), QStringLiteral("Not available"));

        // The strings include a duplicate key, a value of only whitespace and a padded value. The
        // expected list drops the whitespace-only entry and trims "padded". The later "Second"
        // replaces "First" but keeps the first occurrence's place ahead of Comments, which is not
        // alphabetical order.
        VersionResource r;
        r.loaded = true;
        r.fileVersion = {2, 1, 0, 17};
        r.strings = {{QStringLiteral("CompanyName"), QStringLiteral("First")},
                     {QStringLiteral("ProductVersion"), QStringLiteral(" \t\r\n")},
                     {QStringLiteral("Comments"), QStringLiteral("  padded  ")},
                     {QStringLiteral("CompanyName"), QStringLiteral("Second")}};
        QVERIFY(GetResourceStrings(r, list));
        QCOMPARE(list, (QStringList{QStringLiteral("CompanyName=Second"), QStringLiteral("Comments=padded")}));
        QCOMPARE(GetVersionString(r, QStringLiteral("CompanyName")), QStringLiteral("Second"));
        QCOMPARE(GetVersionString(r, QStringLiteral("ProductVersion")), QString());   // empty value: empty, not N/A
        // For a loaded resource, a key that is not present gives an empty string, not the "N/A" of
        // an unloaded resource.
        QCOMPARE(GetVersionString(r, QStringLiteral("LegalTrademarks")), QString());
        QCOMPARE(GetVersionString(r, QStringLiteral("Company")), QString());   // no prefix match
        // The four fileVersion numbers are joined with dots, with no padding.
        QCOMPARE(GetFileVersion(r), QStringLiteral("2.1.0.17"));
    }

    void programVersion()
    {
        QCOMPARE(GetFileVersion(), QStringLiteral(VARDIX_VERSION));
        QCOMPARE(GetFileDescription(), QStringLiteral("Ulvo Vexaline power supply controller"));
        QVERIFY(!GetCompanyName().isEmpty());
        QVERIFY(GetLegalCopyright().contains(GetCompanyName()));
        QVERIFY(!GetLegalTrademarks().isEmpty());
        QCOMPARE(GetVersionString(QStringLiteral("ProductVersion")), QStringLiteral(VARDIX_VERSION));
        QStringList list;
        QVERIFY(GetResourceStrings(ProgramVersion(), list));
        QCOMPARE(list.size(), 10);
    }

    // Inputs follow the __DATE__ and __TIME__ forms, "Mmm dd yyyy" with a space-padded day. A
    // known month is rewritten as year-month-day, with " 5" becoming "05". An unknown month or any
    // other shape is passed through unchanged, and the time is always joined with " at ".
    void compiledDate_data()
    {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("one-digit day") << QByteArray("Mar  5 2026") << QByteArray("09:05:07")
                                       << "2026-03-05 at 09:05:07";
        QTest::newRow("two-digit day") << QByteArray("Dec 31 2025") << QByteArray("23:59:59")
                                       << "2025-12-31 at 23:59:59";
        QTest::newRow("unknown month") << QByteArray("Foo  5 2026") << QByteArray("01:02:03")
                                       << "Foo  5 2026 at 01:02:03";
        QTest::newRow("other form") << QByteArray("2026/03/05") << QByteArray("01:02:03") << "2026/03/05 at 01:02:03";
    }
    void compiledDate()
    {
        QFETCH(QByteArray, date);
        QFETCH(QByteArray, time);
        QFETCH(QString, text);
        QCOMPARE(CompiledDateText(date.constData(), time.constData()), text);
        // Null pointers give empty parts on both sides of " at ".
        QCOMPARE(CompiledDateText(nullptr, nullptr), QStringLiteral(" at "));
    }

    void buildFacts()
    {
        // The real build's date must come out in the rewritten form, so the month of the
        // compiler's __DATE__ has to be one the parser recognises.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} at \\d{2}:\\d{2}:\\d{2}$"))
                    .match(GetCompiledDate())
                    .hasMatch());
#if defined(__clang__)
        QVERIFY(GetCompilerInfo().startsWith(QStringLiteral("Clang ")));
#else
        // For GCC the expected text is built from the compiler's own version macros, so it follows
        // whatever compiler builds the test.
        QCOMPARE(GetCompilerInfo(),
                 QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__));
#endif
        utsname u{};
        QCOMPARE(::uname(&u), 0);
        // Built and run on the same kind of machine here.
        QCOMPARE(GetTargetInfo(), QString::fromLatin1(u.machine) + QStringLiteral(" - Linux"));
        QCOMPARE(GetLCLVersion(), QStringLiteral("Qt ") + QString::fromLatin1(QT_VERSION_STR));
        // Only these two flag texts are accepted, each with its leading space.
        QVERIFY(GetBuildFlags() == QStringLiteral(" 64b SSE2") || GetBuildFlags() == QStringLiteral(" 64b VFP"));
        QCOMPARE(GetBuildLibcVersion(), QStringLiteral("%1.%2").arg(__GLIBC__).arg(__GLIBC_MINOR__));
        QCOMPARE(GetWidgetSet(), QStringLiteral("none"));   // no GUI application in this test
    }

    // The explicit sizes 32 and 6 keep the embedded and trailing NUL bytes, which the plain const
    // char* constructor would stop at. The rows show that NULs are removed anywhere, that LF, CR
    // LF and a lone CR each end the first line, and that the bytes are decoded as UTF-8.
    void firstLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("device-tree model: NUL at the end, no line end")
            << QByteArray("Raspberry Pi 4 Model B Rev 1.4\0", 32) << "Raspberry Pi 4 Model B Rev 1.4";
        QTest::newRow("NULs inside") << QByteArray("a\0b\0\0c", 6) << "abc";
        QTest::newRow("only NULs") << QByteArray(9, '\0') << "";
        QTest::newRow("LF") << QByteArray("one\ntwo") << "one";
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo") << "one";
        QTest::newRow("CR") << QByteArray("one\rtwo") << "one";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\x6E\n") << QString::fromUtf8("Gr\xC3\xBCn");
    }
    void firstLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        QCOMPARE(FirstLineOf(bytes), line);
        // Every row must also come out with no NUL character left, not only the rows built to
        // contain NULs.
        QVERIFY(!FirstLineOf(bytes).contains(QChar(0)));
    }

    void readFirstLineAndModel()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A missing file gives an empty string rather than an error.
        QCOMPARE(ReadFirstLine(dir.filePath(QStringLiteral("missing"))), QString());
        const QString model = writeFile(dir, QStringLiteral("model"), QByteArray("Some Board Rev 2\0", 17));
        QCOMPARE(ReadFirstLine(model), QStringLiteral("Some Board Rev 2"));

        // With no model file the model is empty, but cpuLabel still comes from uname's machine
        // field, so the label does not depend on the model file.
        const MachineFacts none = DetectMachine(dir.filePath(QStringLiteral("missing")));
        QCOMPARE(none.machineModel, QString());
        QCOMPARE(none.cpuLabel, CpuLabelOf(GetUname().machine));
        // 60 'M' bytes plus a NUL are cut to the first 48 characters.
        const QString longModel = writeFile(dir, QStringLiteral("long"), QByteArray(60, 'M') + '\0');
        QCOMPARE(DetectMachine(longModel).machineModel, QString(48, u'M'));
    }

    // The rows show that the key matches case-insensitively but only as the whole key, that lines
    // starting with # are skipped, and that blanks around the key, the '=' and the value are
    // trimmed. Double or single quotes are stripped, and a backslash-escaped quote is unescaped.
    // CR LF endings are handled, and the last assignment wins. An empty value still counts as
    // found, while a lone quote is kept as text.
    void osRelease_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("Debian") << QByteArray(
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n")
                                << "Debian GNU/Linux 12 (bookworm)" << true;
        QTest::newRow("lower-case key") << QByteArray("pretty_name=\"Small OS 1\"\n") << "Small OS 1" << true;
        QTest::newRow("no quotes") << QByteArray("PRETTY_NAME=Alpine Linux v3.19\n") << "Alpine Linux v3.19" << true;
        QTest::newRow("single quotes") << QByteArray("PRETTY_NAME='Fedora 40'\n") << "Fedora 40" << true;
        QTest::newRow("escaped quote") << QByteArray("PRETTY_NAME=\"My \\\"Best\\\" OS\"\n") << "My \"Best\" OS"
                                       << true;
        QTest::newRow("CR LF lines") << QByteArray("ID=x\r\nPRETTY_NAME=\"Win Line\"\r\n") << "Win Line" << true;
        QTest::newRow("last wins") << QByteArray("PRETTY_NAME=\"A\"\nPRETTY_NAME=\"B\"\n") << "B" << true;
        QTest::newRow("similar key ignored") << QByteArray("CPE_PRETTY_NAME_X=\"no\"\nVERSION=1\n") << "" << false;
        QTest::newRow("comment ignored") << QByteArray("# PRETTY_NAME=\"no\"\n") << "" << false;
        QTest::newRow("blanks around") << QByteArray("  PRETTY_NAME = \"Spaced\"  \n") << "Spaced" << true;
        QTest::newRow("empty value") << QByteArray("PRETTY_NAME=\n") << "" << true;
        QTest::newRow("lone quote") << QByteArray("PRETTY_NAME=\"\n") << "\"" << true;
        QTest::newRow("empty file") << QByteArray() << "" << false;
    }
    void osRelease()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(bool, found);
        // f starts as the opposite of the expected value, so the comparison proves that
        // OsNameFromOsRelease writes the flag on both outcomes.
        bool f = !found;
        QCOMPARE(OsNameFromOsRelease(text, &f), name);
        QCOMPARE(f, found);
    }

    void osNameFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(QStringLiteral("missing"));
        const QString osr = writeFile(dir, QStringLiteral("os-release"),
                                      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        const QString issue = writeFile(dir, QStringLiteral("issue"), "Debian GNU/Linux 12 \\n \\l\n\nmore\n");
        // The arguments are the os-release path, then the issue path; when the first file exists,
        // it takes precedence.
        QCOMPARE(GetOsName(osr, issue), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        // Without os-release: the issue line, a blank, and the escapes removed.
        QCOMPARE(GetOsName(missing, issue), QStringLiteral("Debian GNU/Linux 12   "));
        // With both files missing, only the appended blank is left.
        QCOMPARE(GetOsName(missing, missing), QStringLiteral(" "));
        // An os-release without the key gives an empty name.
        const QString other = writeFile(dir, QStringLiteral("other"), "NAME=x\n");
        // Once os-release exists, the issue file is not used, even if os-release has no
        // PRETTY_NAME.
        QCOMPARE(GetOsName(other, issue), QString());
        // Backslash-n and backslash-l pairs and raw CR and LF are removed, but other escapes such
        // as backslash-x stay.
        QCOMPARE(CleanOsName(QStringLiteral("a\\nb\\lc\rd\ne\\x")), QStringLiteral("abcde\\x"));
        // This machine.
        QVERIFY(!GetOsName().contains(u'"'));
    }

    // Both 64-bit ARM spellings map to "ARM64", armv7l to "ARM", x86_64 to "X86-64" and i686 to
    // "X86". Other names come back upper-cased and cut to 12 characters, so the long row becomes
    // "AVERYVERYVER", and an empty name stays empty.
    void cpuLabel_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("label");
        QTest::newRow("aarch64") << "aarch64"
                                 << "ARM64";
        QTest::newRow("arm64") << "arm64"
                               << "ARM64";
        QTest::newRow("armv7l") << "armv7l"
                                << "ARM";
        QTest::newRow("x86_64") << "x86_64"
                                << "X86-64";
        QTest::newRow("i686") << "i686"
                              << "X86";
        QTest::newRow("riscv64") << "riscv64"
                                 << "RISCV64";
        QTest::newRow("long") << "averyveryverylongname"
                              << "AVERYVERYVER";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cpuLabel()
    {
        QFETCH(QString, machine);
        QFETCH(QString, label);
        QCOMPARE(CpuLabelOf(machine), label);
    }

    // The getters are checked against the raw uname and glibc calls on this machine, and the
    // detected model must have no NUL and at most 48 characters.
    void systemFacts()
    {
        utsname u{};
        QCOMPARE(::uname(&u), 0);
        const UnameFacts f = GetUname();
        QCOMPARE(f.sysname, QString::fromLatin1(u.sysname));
        QCOMPARE(f.release, QString::fromLatin1(u.release));
        QCOMPARE(f.machine, QString::fromLatin1(u.machine));
        QCOMPARE(GetLibcVersion(), QString::fromLatin1(gnu_get_libc_version()));
        const MachineFacts m = DetectMachine();
        QVERIFY(!m.machineModel.contains(QChar(0)));
        QVERIFY(m.machineModel.size() <= 48);

        // Both variables are saved first because the test unsets and then sets them. When they are
        // unset, the getters give empty strings; when they are set, the getters return the values
        // verbatim.
        const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        const QByteArray oldSession = qgetenv("XDG_SESSION_TYPE");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("XDG_SESSION_TYPE");
        QCOMPARE(GetDesktopName(), QString());
        QCOMPARE(GetSessionType(), QString());
        qputenv("XDG_CURRENT_DESKTOP", "XFCE");
        qputenv("XDG_SESSION_TYPE", "x11");
        QCOMPARE(GetDesktopName(), QStringLiteral("XFCE"));
        QCOMPARE(GetSessionType(), QStringLiteral("x11"));
        qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
        qputenv("XDG_SESSION_TYPE", oldSession);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so no widget application object exists while
// these tests run.
QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_system_info.moc"
