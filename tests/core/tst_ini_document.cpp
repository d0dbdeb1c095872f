// The line-preserving INI document: reading, writing in place, sections
// erased and written again, files, and any bytes surviving a round trip.
#include "core/ini_document.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class TestIniDocument : public QObject
{
    Q_OBJECT

private slots:
    void readValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        const QByteArray scpi = "[Device]\nInitString1=syst:lock on; *cls, volt 1\\n\nPort= 8462 \n";
        QTest::newRow("scpi value kept raw") << scpi << "Device"
                                             << "InitString1" << true << "syst:lock on; *cls, volt 1\\n";
        QTest::newRow("blanks kept") << scpi << "Device"
                                     << "Port" << true << " 8462 ";
        QTest::newRow("second = in value") << QByteArray("[A]\nk=a=b\n") << "A"
                                           << "k" << true << "a=b";
        QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << "A"
                                     << "k" << true << "";
        QTest::newRow("case of names") << QByteArray("[device]\nPORT=1\n") << "Device"
                                       << "port" << true << "1";
        QTest::newRow("blanks around key and header") << QByteArray("  [ Device ]  \n  Port =7\n") << "Device"
                                                      << "Port" << true << "7";
        QTest::newRow("crlf") << QByteArray("[A]\r\nk=v\r\nm=w\r\n") << "A"
                              << "k" << true << "v";
        QTest::newRow("crlf last line") << QByteArray("[A]\r\nk=v\r\nm=w") << "A"
                                        << "m" << true << "w";
        QTest::newRow("run of crs ends the line") << QByteArray("[A]\nk=v\r\r\n") << "A"
                                                  << "k" << true << "v";
        QTest::newRow("cr ends the last line") << QByteArray("[A]\nk=v\r") << "A"
                                               << "k" << true << "v";
        QTest::newRow("crs end the last line") << QByteArray("[A]\r\nk=v\r\r") << "A"
                                               << "k" << true << "v";
        QTest::newRow("cr inside a value stays") << QByteArray("[A]\nk=a\rb\n") << "A"
                                                 << "k" << true << "a\rb";
        QTest::newRow("header with crs") << QByteArray("[A]\r\r\nk=v\n") << "A"
                                         << "k" << true << "v";
        QTest::newRow("first occurrence wins") << QByteArray("[A]\nk=1\nk=2\n") << "A"
                                               << "k" << true << "1";
        QTest::newRow("two sections of one name") << QByteArray("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n") << "A"
                                                  << "z" << true << "3";
        QTest::newRow("comment ;") << QByteArray("[A]\n;k=1\n") << "A"
                                   << "k" << false << "";
        QTest::newRow("comment #") << QByteArray("[A]\n # k=1\n") << "A"
                                   << "k" << false << "";
        QTest::newRow("before any section") << QByteArray("k=1\n[A]\n") << "A"
                                            << "k" << false << "";
        QTest::newRow("other section") << QByteArray("[A]\nk=1\n[B]\n") << "B"
                                       << "k" << false << "";
        QTest::newRow("no =") << QByteArray("[A]\nk\n") << "A"
                              << "k" << false << "";
        QTest::newRow("empty key") << QByteArray("[A]\n=1\n") << "A"
                                   << "" << false << "";
        QTest::newRow("unclosed header is no section") << QByteArray("[A]\n[B\nk=1\n") << "A"
                                                       << "k" << true << "1";
        QTest::newRow("utf8") << QByteArray("[A]\nk=\xc3\xa9t\xc3\xa9\n") << "A"
                              << "k" << true << QString::fromUtf8("\xc3\xa9t\xc3\xa9");
        QTest::newRow("byte-order mark before first header")
            << QByteArray("\xef\xbb\xbf[Device]\nPort=8462\n") << "Device"
            << "Port" << true << "8462";
        QTest::newRow("byte-order mark, crlf") << QByteArray("\xef\xbb\xbf[A]\r\nk=v\r\n") << "A"
                                               << "k" << true << "v";
        QTest::newRow("byte-order mark not at the start") << QByteArray("[A]\n\xef\xbb\xbf[B]\nk=1\n") << "B"
                                                          << "k" << false << "";
    }
    void readValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(QString, value);
        const IniDocument doc = IniDocument::parse(text);
        QCOMPARE(doc.hasKey(section, key), present);
        if (present)
            QCOMPARE(*doc.value(section, key), value);
        else
            QCOMPARE(doc.value(section, key, QStringLiteral("dflt")), QStringLiteral("dflt"));
        // Whatever was read, the bytes come back unchanged.
        QCOMPARE(doc.toBytes(), text);
        // A key that was read is written in its place: no second section.
        if (present) {
            IniDocument written = doc;
            written.setValue(section, key, QStringLiteral("new"));
            const IniDocument back = IniDocument::parse(written.toBytes());
            QCOMPARE(back.sectionNames(), doc.sectionNames());
            QCOMPARE(*back.value(section, key), QStringLiteral("new"));
        }
    }

    void sectionsAndKeys()
    {
        const IniDocument doc = IniDocument::parse("[A]\nx=1\nY=2\nx=3\n[B]\n[a]\nz=4\n");
        QCOMPARE(doc.sectionNames(), (QStringList{"A", "B"}));
        QCOMPARE(doc.keys("a"), (QStringList{"x", "Y", "z"}));
        QVERIFY(doc.hasSection("b"));
        QVERIFY(!doc.hasSection("C"));
    }

    // Replacing keeps the line's text before the value; new keys go after
    // the section's last key (not after trailing comments or blank lines).
    void writeInPlace()
    {
        IniDocument doc = IniDocument::parse("; head\n[A]\n  Port = 1\nunknown=keep\n; about B\n\n[B]\nb=2\n");
        doc.setValue("a", "port", "8462");
        doc.setValue("A", "New", "x;y,z");
        doc.setValue("B", "c", "3");
        QCOMPARE(doc.toBytes(), QByteArray("; head\n[A]\n  Port =8462\nunknown=keep\nNew=x;y,z\n; about B\n\n"
                                           "[B]\nb=2\nc=3\n"));
    }

    void newSections()
    {
        IniDocument doc;
        QVERIFY(doc.isEmpty());
        doc.setValue("A", "k", "1");
        doc.setValue("B", "k", "2");
        doc.setValue("A", "m", "3");
        QCOMPARE(doc.toBytes(), QByteArray("[A]\nk=1\nm=3\n\n[B]\nk=2\n"));

        // A last line without a line end gets one before new lines.
        IniDocument open = IniDocument::parse("[A]\nk=1");
        open.setValue("A", "m", "2");
        open.setValue("C", "n", "3");
        QCOMPARE(open.toBytes(), QByteArray("[A]\nk=1\nm=2\n\n[C]\nn=3\n"));

        // A document of one line that ends in a CR goes on in CR LF.
        IniDocument one = IniDocument::parse("[A]\r");
        one.setValue("A", "k", "1");
        QCOMPARE(one.toBytes(), QByteArray("[A]\r\nk=1\r\n"));

        // A header without keys takes the first key right after it.
        IniDocument empty = IniDocument::parse("[A]\n\n[B]\n");
        empty.setValue("A", "k", "1");
        QCOMPARE(empty.toBytes(), QByteArray("[A]\nk=1\n\n[B]\n"));
    }

    // A last line that ends in CRs without an LF: its value is the same
    // before and after a line is added behind it, and the CRs stay.
    void crsAtTheEndThenAppend_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("one cr") << QByteArray("[A]\nk=1\r") << "1" << QByteArray("[A]\nk=1\r\nm=2\n");
        QTest::newRow("two crs, crlf document")
            << QByteArray("[A]\r\nk=1\r\r") << "1" << QByteArray("[A]\r\nk=1\r\r\nm=2\r\n");
        QTest::newRow("nul bytes") << QByteArray("[A]\nk=\0\0\0\r", 10) << QString(QByteArray("\0\0\0", 3))
                                   << QByteArray("[A]\nk=\0\0\0\r\nm=2\n", 15);
    }
    void crsAtTheEndThenAppend()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        IniDocument doc = IniDocument::parse(text);
        QCOMPARE(*doc.value("A", "k"), value);
        doc.setValue("A", "m", "2");
        QCOMPARE(doc.toBytes(), written);
        const IniDocument back = IniDocument::parse(doc.toBytes());
        QCOMPARE(*back.value("A", "k"), value);
        QCOMPARE(*back.value("A", "m"), QStringLiteral("2"));
        // A new section behind it as well.
        IniDocument other = IniDocument::parse(text);
        other.setValue("B", "n", "3");
        QCOMPARE(*IniDocument::parse(other.toBytes()).value("A", "k"), value);
    }

    // A value written as it reads leaves its line byte for byte, bytes that
    // are not UTF-8 included; a new value replaces it in UTF-8.
    void unchangedValueKeepsItsBytes()
    {
        const QByteArray text = "[Macro]\nCaption1=Spannung \xb5V\nCommand1=meas:volt?\r\r\n";
        IniDocument doc = IniDocument::parse(text);
        const QString caption = *doc.value("Macro", "Caption1");
        QVERIFY(caption.contains(QChar::ReplacementCharacter));
        doc.setValue("Macro", "Caption1", caption);
        doc.setValue("Macro", "Command1", "meas:volt?");
        doc.setValueBetweenBlanks("Macro", "Command1", "meas:volt?");
        QCOMPARE(doc.toBytes(), text);
        doc.setValue("Macro", "Caption1", QString::fromUtf8("Spannung \xc2\xb5V"));
        QCOMPARE(doc.toBytes(), QByteArray("[Macro]\nCaption1=Spannung \xc2\xb5V\nCommand1=meas:volt?\r\r\n"));
    }

    // Numbers keep the blanks around them when they are replaced; a string
    // replaces everything after the "=". No key gets a second line.
    void blanksAroundTheValue()
    {
        IniDocument doc = IniDocument::parse("[Output]\n MeasDelay = 300\t\nPort= 80\n");
        doc.setValueBetweenBlanks("Output", "MeasDelay", "400");
        doc.setValue("Output", "Port", "81");
        doc.setValueBetweenBlanks("Output", "New", "5");
        QCOMPARE(doc.toBytes(), QByteArray("[Output]\n MeasDelay = 400\t\nPort=81\nNew=5\n"));
        IniDocument blank = IniDocument::parse("[A]\nk=  \n");
        blank.setValueBetweenBlanks("A", "k", "1");
        QCOMPARE(blank.toBytes(), QByteArray("[A]\nk=  1\n"));
    }

    void crlfDocumentsStayCrlf()
    {
        IniDocument doc = IniDocument::parse("[A]\r\nk=1\r\n");
        doc.setValue("A", "k", "2");
        doc.setValue("A", "m", "3");
        doc.setValue("B", "n", "4");
        QCOMPARE(doc.toBytes(), QByteArray("[A]\r\nk=2\r\nm=3\r\n\r\n[B]\r\nn=4\r\n"));
    }

    // A line break in a value cannot smuggle a key into the file.
    void lineBreaksInValues()
    {
        IniDocument doc;
        doc.setValue("Macro", "Command1", "*idn?\n[Device]\r\nAddress=10.0.0.1");
        const IniDocument back = IniDocument::parse(doc.toBytes());
        QCOMPARE(back.sectionNames(), QStringList{"Macro"});
        QCOMPARE(*back.value("Macro", "Command1"), QStringLiteral("*idn? [Device]  Address=10.0.0.1"));
    }

    // [Curve] erased and written again with the same keys gives the same
    // bytes; erasing keeps the blank line before the next section once.
    void eraseAndRewrite()
    {
        const QByteArray text = "[Timing]\nOn001=5\n\n[Curve]\nDuration001=10\nDuration002=20\n\n[Macro]\nCaption1=x\n";
        IniDocument doc = IniDocument::parse(text);
        doc.eraseSection("curve");
        QCOMPARE(doc.toBytes(), QByteArray("[Timing]\nOn001=5\n\n[Macro]\nCaption1=x\n"));
        QVERIFY(!doc.hasKey("Curve", "Duration001"));
        doc.setValue("Curve", "Duration001", "10");
        QCOMPARE(doc.toBytes(), QByteArray("[Timing]\nOn001=5\n\n[Macro]\nCaption1=x\n\n[Curve]\nDuration001=10\n"));

        const QByteArray last = "[Timing]\nOn001=5\n\n[Curve]\nDuration001=10\n";
        IniDocument again = IniDocument::parse(last);
        again.eraseSection("Curve");
        again.setValue("Curve", "Duration001", "10");
        QCOMPARE(again.toBytes(), last);

        IniDocument first = IniDocument::parse("[Curve]\nD=1\n\n[A]\nk=1\n");
        first.eraseSection("Curve");
        QCOMPARE(first.toBytes(), QByteArray("[A]\nk=1\n"));

        IniDocument twice = IniDocument::parse("[C]\na=1\n[X]\nx=1\n[c]\nb=2\n");
        twice.eraseSection("C");
        QCOMPARE(twice.toBytes(), QByteArray("[X]\nx=1\n"));
    }

    // Any bytes parse, and an untouched document writes them back exactly;
    // values written into it read back.
    void anyBytesRoundTrip()
    {
        QRandomGenerator rng(20240611);
        QByteArray alphabet = QByteArrayLiteral("[]=;# \t\r\n\r\nabkK01\xff");
        alphabet += '\0';
        for (int round = 0; round < 3000; ++round) {
            const int len = static_cast<int>(rng.bounded(0, 120));
            QByteArray bytes;
            for (int i = 0; i < len; ++i) {
                if (rng.bounded(8) == 0)
                    bytes += static_cast<char>(rng.bounded(256));
                else
                    bytes += alphabet.at(static_cast<int>(rng.bounded(alphabet.size())));
            }
            IniDocument doc = IniDocument::parse(bytes);
            QCOMPARE(doc.toBytes(), bytes);
            doc.setValue("a", "k", "v=1;2");
            doc.setValue("Zz", "key", "");
            const IniDocument back = IniDocument::parse(doc.toBytes());
            QCOMPARE(back.value("A", "K", "missing"), QStringLiteral("v=1;2"));
            QCOMPARE(back.value("zz", "key", "missing"), QString());
            IniDocument erased = back;
            erased.eraseSection("a");
            QVERIFY(!IniDocument::parse(erased.toBytes()).hasSection("A"));
        }
    }

    void files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("x.ini");
        IniDocument doc;
        QString error;
        QVERIFY(doc.loadFile(path, &error));
        QVERIFY(!doc.exists());
        QVERIFY(doc.isEmpty());

        doc.setValue("A", "k", "1");
        QVERIFY(doc.saveFile(path, &error));
        IniDocument back;
        QVERIFY(back.loadFile(path, &error));
        QVERIFY(back.exists());
        QCOMPARE(*back.value("A", "k"), QStringLiteral("1"));

        // A folder cannot be read as a document.
        IniDocument folder;
        QVERIFY(!folder.loadFile(dir.path(), &error));
        QVERIFY(!error.isEmpty());

        // A file in a folder that does not exist cannot be written; nothing
        // is left behind.
        error.clear();
        QVERIFY(!doc.saveFile(dir.filePath("missing/x.ini"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));

        // No temporary file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.ini"});
    }
};

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_ini_document.moc"
