// The About text: its fifteen lines from given facts, and from this machine.
#include "panel/about_text.h"

#include "core/command_line.h"
#include "core/system_info.h"

#include <QtTest>

#include <gnu/libc-version.h>
#include <sys/utsname.h>

namespace {
// Every field gets its own text, so fifteenLines can see where each one lands in the output. The
// values are fixed here rather than read from this machine.
AboutFacts sample()
{
    AboutFacts f;
    f.fileDescription = QStringLiteral("Desc");
    f.fileVersion = QStringLiteral("1.2.3.4");
    f.compiledDate = QStringLiteral("2026-03-05 at 09:05:07");
    f.companyName = QStringLiteral("Company");
    f.legalCopyright = QStringLiteral("(C) Company");
    f.legalTrademarks = QStringLiteral("TM");
    f.toolkitVersion = QStringLiteral("Qt 6.4.2");
    f.compilerInfo = QStringLiteral("GCC 12.2.0");
    f.targetInfo = QStringLiteral("aarch64 - Linux");
    f.widgetSet = QStringLiteral("xcb");
    f.buildLibc = QStringLiteral("2.36");
    // The leading space is kept. The expected text starts its flags line with that same space, so
    // AboutText writes the field unchanged.
    f.buildFlags = QStringLiteral(" 64b VFP");
    f.sysName = QStringLiteral("Linux");
    f.machine = QStringLiteral("aarch64");
    f.cpuLabel = QStringLiteral("ARM64");
    f.machineModel = QStringLiteral("Raspberry Pi 4 Model B Rev 1.4");
    f.kernelRelease = QStringLiteral("6.1.0-rpi7");
    f.osName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.libcVersion = QStringLiteral("2.36");
    f.desktopName = QStringLiteral("LXDE");
    f.sessionType = QStringLiteral("x11");
    // This text carries its own line feed. In the expected output it follows the blank line after
    // the session line, and the usage text comes straight after it.
    f.noticeText = QString::fromUtf8("\xE2\x9A\xA0\n");
    f.usageText = QStringLiteral("usage");
    return f;
}
}   // namespace

class TestAboutText : public QObject
{
    Q_OBJECT

private slots:
    // The expected layout has a description line and three blocks: Version, Compiled and Machine.
    // Blank lines separate them, and the notice and the usage text come last.
    void fifteenLines()
    {
        // Separators as built: fileVersion + " Build " + compiledDate; toolkit, compiler and
        // target joined by ", "; "Machine: " sysName, a space, machine; cpuLabel, a space,
        // machineModel; desktopName + " @ " + sessionType.
        const QString expected = QStringLiteral("Desc\n\n"
                                                "Version:\n"
                                                "1.2.3.4 Build 2026-03-05 at 09:05:07\n"
                                                "Company\n"
                                                "(C) Company\n"
                                                "TM\n\n"
                                                "Compiled:\n"
                                                "Qt 6.4.2, GCC 12.2.0, aarch64 - Linux\n"
                                                "Widget: xcb, libc: 2.36\n"
                                                " 64b VFP\n\n"
                                                "Machine: Linux aarch64\n"
                                                "ARM64 Raspberry Pi 4 Model B Rev 1.4\n"
                                                "Kernel: 6.1.0-rpi7, Debian GNU/Linux 12 (bookworm), libc: 2.36\n"
                                                "LXDE @ x11\n\n")
                                 + QString::fromUtf8("\xE2\x9A\xA0\n") + QStringLiteral("usage");
        QCOMPARE(AboutText(sample()), expected);
    }

    // When every field is empty, all labels, separators and line feeds stay in place. That keeps
    // the line positions equal to the filled case, which thisMachine relies on.
    void emptyFactsKeepTheShape()
    {
        AboutFacts f;
        const QString t = AboutText(f);
        QCOMPARE(t,
                 QStringLiteral("\n\nVersion:\n Build \n\n\n\n\nCompiled:\n, , \nWidget: , libc: \n\n\nMachine:  \n \n"
                                "Kernel: , , libc: \n @ \n\n"));
    }

    // The description is cut, not wrapped. With 300 characters in, 253 are kept, and the blank
    // line and "Version:" still follow directly.
    void longDescriptionKeepsItsLineFeeds()
    {
        AboutFacts f = sample();
        f.fileDescription = QString(300, u'd');
        const QString t = AboutText(f);
        QVERIFY(t.startsWith(QString(253, u'd') + QStringLiteral("\n\nVersion:\n")));
    }

    // With the program's own facts: real values of this machine, and the
    // usage text at the end.
    void thisMachine()
    {
        const QString notice = QString::fromUtf8("\xE2\x9A\xA0\n");
        const AboutFacts f = GatherAboutFacts(notice, QString::fromUtf8(UsageText));
        const QString t = AboutText(f);
        // Splitting on line feeds gives the same indices as in fifteenLines: 3 build, 8
        // "Compiled:", 10 widget and build libc, 13 machine, 14 CPU and model, 15 kernel, 16
        // desktop and session.
        const QStringList lines = t.split(u'\n');
        // The struct is zeroed, and uname must return 0 before its fields serve as expected
        // values.
        utsname u{};
        QCOMPARE(::uname(&u), 0);
        QCOMPARE(lines[0], SystemInfo::GetFileDescription());
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], QStringLiteral("Version:"));
        QVERIFY(lines[3].startsWith(QStringLiteral(VARDIX_VERSION " Build ")));
        QCOMPARE(lines[8], QStringLiteral("Compiled:"));
        QVERIFY(lines[9].startsWith(QStringLiteral("Qt ")));
        // The widget set of this test process is expected to read "none". The libc here is the
        // build-time one, unlike the kernel line.
        QCOMPARE(lines[10], QStringLiteral("Widget: none, libc: ") + SystemInfo::GetBuildLibcVersion());
        QCOMPARE(lines[13],
                 QStringLiteral("Machine: ") + QString::fromLatin1(u.sysname) + u' ' + QString::fromLatin1(u.machine));
        QVERIFY(lines[14].startsWith(SystemInfo::CpuLabelOf(QString::fromLatin1(u.machine))));
        // Whatever source the model text comes from, no NUL character may reach the line.
        QVERIFY(!lines[14].contains(QChar(0)));
        // The kernel line ends with the libc that is running now, as reported by
        // gnu_get_libc_version.
        QCOMPARE(lines[15], QStringLiteral("Kernel: ") + QString::fromLatin1(u.release) + QStringLiteral(", ")
                                + SystemInfo::GetOsName() + QStringLiteral(", libc: ")
                                + QString::fromLatin1(gnu_get_libc_version()));
        // Desktop and session may be empty on a test machine, so only their separator is checked.
        QVERIFY(lines[16].contains(QStringLiteral(" @ ")));
        QVERIFY(t.endsWith(QString::fromUtf8(UsageText)));
        QVERIFY(t.contains(QStringLiteral("\n\n") + notice + QString::fromUtf8(UsageText)));
    }
};

QTEST_GUILESS_MAIN(TestAboutText)
#include "tst_about_text.moc"
