// The information requests of the command line and the option parser.
#include "core/command_line.h"
#include "core/shared_state.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs without a GUI; the information requests are checked by starting the built program as a
// separate process.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Compared byte for byte; it has no final newline, since the program's output adds one after
    // it.
    static QByteArray expectedUsage()
    {
        return QByteArray("Command line options: \n"
                          " -t  application \"title\"\n"
                          " -a  ip \"address\" of device\n"
                          " -p  TCP \"port\" of device\n"
                          " -c  connect on startup\n"
                          " -n  do not autoconnect on startup\n"
                          " -l  left position of window\n"
                          " -u  upper position of window\n"
                          " -f  fast reading mode\n"
                          " -d  show PSU Discovery window after start\n"
                          " -b  colour of bar for identification, decimal numeric value, $hex or colour name \n"
                          "     in *PUD use \"B:yellow\" to use colour stored  in the PSU\n"
                          " -s  show PSU Discovery and Start searching for units\n"
                          " -v  show file version\n"
                          "\n"
                          "vardixe.exe -a 192.168.0.151");
    }

    // Runs the program without a display and with an empty home folder.
    static QByteArray runProgram(const QStringList &args, int *exitCode, QTemporaryDir &home)
    {
        // The display variables are removed so the program cannot open a window, and HOME points
        // at the empty folder so the test can see that nothing is written there.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), home.path());
        p.setProcessEnvironment(env);
        // VARDIX_BINARY is the path of the built program, given by the build.
        p.start(QStringLiteral(VARDIX_BINARY), args);
        // On a timeout exitCode is left as the caller set it (-1), so the QCOMPARE of the code
        // fails as well.
        if (!p.waitForFinished(30000))
            return "timeout";
        *exitCode = p.exitCode();
        return p.readAllStandardOutput();
    }

private slots:
    void usageTextIsExact()
    {
        QCOMPARE(QByteArray(UsageText), expectedUsage());
        // Pins the length as well, so a change to the usage text shows up here too.
        QCOMPARE(int(qstrlen(UsageText)), 536);
    }

    // help says whether the output is a version line plus the usage text (true) or the version
    // alone (false).
    void informationRequests_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::newRow("?") << QStringList{QStringLiteral("?")} << true;
        QTest::newRow("-?") << QStringList{QStringLiteral("-?")} << true;
        QTest::newRow("/?") << QStringList{QStringLiteral("/?")} << true;
        // The first information request decides: "--help?" before -v gives the help, while -v
        // before "?" gives only the version.
        QTest::newRow("--help?") << QStringList{QStringLiteral("--help?"), QStringLiteral("-v")} << true;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << false;
        QTest::newRow("-v then ?") << QStringList{QStringLiteral("-v"), QStringLiteral("?")} << false;
    }

    void informationRequests()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, help);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        int rc = -1;
        const QByteArray out = runProgram(args, &rc, home);
        QCOMPARE(rc, 0);
        const QList<QByteArray> lines = out.split('\n');
        QVERIFY(!lines.isEmpty());
        // With help the version is the last space-separated word of the first line; without it the
        // first line is the version itself.
        const QByteArray version = help ? lines.first().mid(lines.first().lastIndexOf(' ') + 1) : lines.first();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                     .match(QString::fromLatin1(version))
                     .hasMatch(),
                 version.constData());
        // The build's version: the project's version in CMakeLists.txt.
        QCOMPARE(QString::fromLatin1(version), QStringLiteral(VARDIX_VERSION));
        if (help) {
            // The whole output is checked: first line, newline, usage text, newline, and nothing
            // else.
            QCOMPARE(out, lines.first() + '\n' + expectedUsage() + '\n');
            QVERIFY(lines.first().startsWith("Ulvo Vexaline power supply controller "));
        } else {
            QCOMPARE(out, version + '\n');
        }
        // Nothing is created in the home folder.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Each row fixes one parser rule: a short option takes the next argument unless it starts with
    // a dash; a long option takes a value only after "="; the last occurrence wins; a short form
    // beats its long form even when the long one comes later; unknown arguments are ignored; case
    // matters; the port stays text.
    void optionValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        QTest::newRow("short forms") << QStringList{"-l", "100", "-a", "127.0.0.1", "-p", "9000", "-t", "Bench"}
                                     << "100"
                                     << "127.0.0.1"
                                     << "9000"
                                     << "Bench";
        QTest::newRow("long forms") << QStringList{"--left=100", "--address=10,0,0,1", "--port=77", "--title=A B"}
                                    << "100"
                                    << "10,0,0,1"
                                    << "77"
                                    << "A B";
        QTest::newRow("long negative value") << QStringList{"--left=-100"} << "-100"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("short value starting with a dash is empty") << QStringList{"-l", "-100"} << ""
                                                                   << ""
                                                                   << ""
                                                                   << "";
        QTest::newRow("lone option has no value") << QStringList{"-l"} << ""
                                                  << ""
                                                  << ""
                                                  << "";
        QTest::newRow("long without = is empty") << QStringList{"--left", "5"} << ""
                                                 << ""
                                                 << ""
                                                 << "";
        QTest::newRow("last one wins") << QStringList{"-a", "first", "-a", "second", "--port=1", "--port=2"} << ""
                                       << "second"
                                       << "2"
                                       << "";
        QTest::newRow("letter before long name") << QStringList{"-a", "short", "--address=long"} << ""
                                                 << "short"
                                                 << ""
                                                 << "";
        QTest::newRow("unknown arguments ignored") << QStringList{"-x", "--zzz=1", "junk", "-t", "T"} << ""
                                                   << ""
                                                   << ""
                                                   << "T";
        QTest::newRow("case matters") << QStringList{"-A", "x", "--Address=y"} << ""
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("port text kept as given") << QStringList{"-p", "abc"} << ""
                                                 << ""
                                                 << "abc"
                                                 << "";
    }

    void optionValues()
    {
        QFETCH(QStringList, args);
        // Parsing goes straight from the list, with no process or windows involved.
        const StartOptions o = StartOptions::parse(CommandLine(args));
        QTEST(o.left, "left");
        QTEST(o.address, "address");
        QTEST(o.port, "port");
        QTEST(o.title, "title");
    }

    void flags_data()
    {
        QTest::addColumn<QStringList>("args");
        // One character per flag, in the order the loop below reads them.
        QTest::addColumn<QString>("expected");   // c n f d s b
        QTest::newRow("none") << QStringList{} << "000000";
        QTest::newRow("short") << QStringList{"-c", "-n", "-f", "-d", "-s", "-b", "red"} << "111111";
        QTest::newRow("long") << QStringList{"--connect", "--noconnect", "--fast", "--discovery", "--search", "--bar"}
                              << "111111";
        // "--fast=1" still sets fast; after -c the "x" is not taken as a value and leaves the
        // other flags unset.
        QTest::newRow("flag with value") << QStringList{"--fast=1", "-c", "x"} << "101000";
        QTest::newRow("a lone dash is no option") << QStringList{"-"} << "000000";
    }

    void flags()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const StartOptions o = StartOptions::parse(CommandLine(args));
        QString got;
        for (bool b : {o.connect, o.noconnect, o.fast, o.discovery, o.search, o.barGiven})
            got += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, expected);
    }

    // The value must be a whole integer with at most one leading sign; anything else, including
    // text beyond the int range, gives 10.
    void positionValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << "100" << 100;
        QTest::newRow("negative") << "-100" << -100;
        QTest::newRow("not a number") << "abc" << 10;
        QTest::newRow("trailing junk") << "12px" << 10;
        QTest::newRow("too large") << "99999999999" << 10;
        QTest::newRow("plus sign") << "+12" << 12;
        QTest::newRow("two signs") << "+-5" << 10;
        QTest::newRow("sign alone") << "+" << 10;
    }

    void positionValue()
    {
        QFETCH(QString, text);
        QTEST(PositionOptionValue(text), "value");
    }
};

// Uses a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
