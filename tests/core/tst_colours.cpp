// Colour names, the serial-number palette and the per-user folders.
#include "core/colours.h"
#include "core/folders.h"
#include "core/shared_state.h"

#include <QtTest>

#include <pwd.h>
#include <unistd.h>

// Checks colour lookup by name or number, the palette picked by a serial number, and where
// InitDirectories puts the per-user folders depending on HOME.
class TestColours : public QObject
{
    Q_OBJECT

private:
    // Sets or unsets HOME for one test and puts it back afterwards.
    struct HomeGuard {
        QByteArray saved;
        // Kept apart from saved so that an unset HOME is restored as unset and not as an empty
        // value; the rows below treat the two differently.
        bool had;
        HomeGuard() : saved(qgetenv("HOME")), had(qEnvironmentVariableIsSet("HOME")) {}
        ~HomeGuard()
        {
            if (had)
                qputenv("HOME", saved);
            else
                qunsetenv("HOME");
        }
    };

    // The current user's home from the password entry, with a trailing slash; with no entry it
    // comes back as a lone slash, which directories() rejects.
    static QString accountHome()
    {
        const passwd *pw = getpwuid(getuid());
        QString home = pw && pw->pw_dir ? QString::fromLocal8Bit(pw->pw_dir) : QString();
        if (!home.endsWith(QLatin1Char('/')))
            home += QLatin1Char('/');
        return home;
    }

private slots:
    void colorByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        // Colours hold red in the low byte, so red is 0x0000FF and blue 0xFF0000; names match in
        // any case.
        QTest::newRow("yellow") << "yellow" << 0x00FFFF;
        QTest::newRow("Yellow") << "Yellow" << 0x00FFFF;
        QTest::newRow("YELLOW") << "YELLOW" << 0x00FFFF;
        QTest::newRow("ulvo") << "ulvo" << 0x800040;
        QTest::newRow("duvav") << "Duvav" << 0x2175FD;
        QTest::newRow("black") << "black" << 0x000000;
        QTest::newRow("red") << "red" << 0x0000FF;
        QTest::newRow("orange") << "orange" << 0x00A5FF;
        QTest::newRow("blue") << "blue" << 0xFF0000;
        QTest::newRow("aqua") << "aqua" << 0xFFFF00;
        QTest::newRow("ltgrey") << "ltgrey" << 0xC0C0C0;
        QTest::newRow("dkgrey") << "DkGrey" << 0x808080;
        QTest::newRow("white") << "white" << 0xFFFFFF;
        // A leading $ reads the rest as hex and bare digits as decimal, so $FF, $ff and 255 all
        // give red.
        QTest::newRow("$FF") << "$FF" << 0x0000FF;
        QTest::newRow("$ff lower") << "$ff" << 0x0000FF;
        QTest::newRow("255") << "255" << 0x0000FF;
        QTest::newRow("$2175FD") << "$2175FD" << 0x2175FD;
        // Both -1 and the full 32-bit pattern $FFFFFFFF come out as -1; anything wider than 32
        // bits gives clDefault.
        QTest::newRow("negative decimal") << "-1" << -1;
        QTest::newRow("full hex pattern") << "$FFFFFFFF" << -1;
        // Text is not trimmed: a lone blank or a name with a trailing blank gives clDefault, as do
        // unknown names and digits mixed with letters.
        QTest::newRow("empty") << "" << clDefault;
        QTest::newRow("pink") << "pink" << clDefault;
        QTest::newRow("blank only") << " " << clDefault;
        QTest::newRow("number with text") << "12ab" << clDefault;
        QTest::newRow("lone dollar") << "$" << clDefault;
        QTest::newRow("hex beyond 32 bits") << "$100000000" << clDefault;
        QTest::newRow("decimal beyond 32 bits") << "4294967296" << clDefault;
        QTest::newRow("name with blank") << "red " << clDefault;
    }
    void colorByName()
    {
        QFETCH(QString, text);
        QFETCH(int, colour);
        QCOMPARE(ColorByName(text), colour);
    }

    void colorBySerial_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("colour");
        // The serial wraps every 17 entries: 17 gives black like 0, 18 gives 0x000080 like 1, and
        // 33 = 17 + 16 gives white like 16.
        QTest::newRow("0") << 0 << 0x000000;
        QTest::newRow("9") << 9 << 0x0000FF;
        QTest::newRow("10") << 10 << 0x00A5FF;
        QTest::newRow("16") << 16 << 0xFFFFFF;
        QTest::newRow("17") << 17 << 0x000000;
        QTest::newRow("18") << 18 << 0x000080;
        QTest::newRow("33") << 33 << 0xFFFFFF;
        // Among negative serials, -17 still maps to black, but -18 and the most negative int come
        // back unchanged as the colour.
        QTest::newRow("-17") << -17 << 0x000000;
        QTest::newRow("-18 unchanged") << -18 << -18;
        QTest::newRow("int max") << 2147483647 << 0xC0C0C0;   // 2147483647 mod 17 = 8
        QTest::newRow("int min") << int(-2147483647 - 1) << int(-2147483647 - 1);
    }
    void colorBySerial()
    {
        QFETCH(int, n);
        QFETCH(int, colour);
        QCOMPARE(ColorBySerial(n), colour);
    }

    // The palette is the name table's colours in order.
    void serialPaletteFollowsNames()
    {
        const char *names[] = {"BLACK", "MAROON", "GREEN", "OLIVE",  "NAVY", "PURPLE",  "TEAL", "GREY", "SILVER",
                               "RED",   "ORANGE", "LIME",  "YELLOW", "BLUE", "FUCHSIA", "AQUA", "WHITE"};
        for (int i = 0; i < 17; ++i)
            QCOMPARE(ColorBySerial(i), ColorByName(QLatin1String(names[i])));
    }

    void directories_data()
    {
        QTest::addColumn<bool>("setHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("expectedHome");   // empty: the account's home
        QTest::newRow("HOME set") << true << QByteArray("/srv/someone") << "/srv/someone/";
        QTest::newRow("HOME with slash") << true << QByteArray("/srv/someone/") << "/srv/someone/";
        QTest::newRow("HOME unset") << false << QByteArray() << QString();
        // An empty HOME counts as unset, so both rows expect the home from the password entry.
        QTest::newRow("HOME empty") << true << QByteArray() << QString();
    }
    void directories()
    {
        QFETCH(bool, setHome);
        QFETCH(QByteArray, home);
        QFETCH(QString, expectedHome);
        HomeGuard guard;
        if (setHome)
            qputenv("HOME", home);
        else
            qunsetenv("HOME");
        if (expectedHome.isEmpty())
            expectedHome = accountHome();
        // Fails if the account has no password entry, where accountHome() gives only a slash.
        QVERIFY(expectedHome != QLatin1String("/"));

        // Both start at 1, so the checks below show that InitDirectories writes 86 and 10 into
        // them.
        Session.PollInterval = 1;
        Session.IdleSleep = 1;
        InitDirectories();
        QCOMPARE(HomeDir(), expectedHome);
        QCOMPARE(Folders.DataDir, expectedHome + "Ulvo Norvane Service/PSU Vexal/");
        QCOMPARE(Folders.ConfigDir, expectedHome + ".config/Ulvo Norvane Service/PSU Vexal/");
        QCOMPARE(Session.PollInterval.load(), 86);
        QCOMPARE(Session.IdleSleep.load(), 10);
    }
};

QTEST_GUILESS_MAIN(TestColours)
#include "tst_colours.moc"
