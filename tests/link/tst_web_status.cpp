// The web status page: the request, the cleaning and the extraction of the
// values as plain functions.
#include "link/web_status.h"

#include "fakeunit/fake_web_server.h"

#include <QtTest>

using namespace WebStatus;

namespace {
// The degree sign as UTF-8 bytes, shared by line() and the expected texts.
const QString Degree = QString::fromUtf8("\xC2\xB0");
// Builds the expected status line. The uptime follows "Uptime:" with no blank between them, so
// uptime values carry their own leading blank, as in " 3d 04h 12m".
QString line(const QString &t, const QString &f, const QString &v, const QString &u)
{
    return QStringLiteral("Temp: ") + t + Degree + QStringLiteral("C  Fan: ") + f + QStringLiteral(" rpm  Mains: ") + v
           + QStringLiteral(" VAC  Uptime:") + u;
}
}   // namespace

class TestWebStatus : public QObject
{
    Q_OBJECT

private slots:
    void requestIsExact()
    {
        const QByteArray r = RequestBytes();
        // The 41-character request line plus two LF bytes makes 43 bytes. No CR and no header
        // lines are sent.
        QCOMPARE(r.size(), 43);
        QCOMPARE(r, QByteArray("GET /cgi-bin/getMeasurements.cgi HTTP/1.1\x0A\x0A"));
        QVERIFY(!r.contains('\r'));
    }

    void texts()
    {
        QCOMPARE(QString::fromLatin1(ConflictText), QStringLiteral("Web communication socket Conflict."));
        QCOMPARE(QString::fromLatin1(CreatedText), QStringLiteral("Web communication socket created."));
        QCOMPARE(ErrorText(111), QStringLiteral("Web communication socket error: 111"));
        // A socket error gives a result holding the code and the error text, with no indicators.
        const Result r = ResultFromError(110);
        QCOMPARE(r.error, 110);
        QCOMPARE(r.text, QStringLiteral("Web communication socket error: 110"));
        QVERIFY(!r.indicators.has_value());
    }

    void join()
    {
        QCOMPARE(JoinPieces({}), QByteArray());
        // Every piece, empty ones included, is followed by ';', so three pieces give three ';'.
        QCOMPARE(JoinPieces({"ab", "", "c"}), QByteArray("ab;;c;"));
    }

    void clean_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("two blanks") << QByteArray("a  b") << QByteArray("a b");
        // Runs of blanks are reduced by two passes that each replace two blanks with one: 3 blanks
        // become 2 and then 1, while 5 become 3 and then 2, as the next row shows.
        QTest::newRow("three blanks: two passes") << QByteArray("a   b") << QByteArray("a b");
        QTest::newRow("five blanks: two passes leave two") << QByteArray("a     b") << QByteArray("a  b");
        QTest::newRow("CR LF to one ;") << QByteArray("a\r\nb") << QByteArray("a;b");
        // A single pass replaces ";;" with ";": three become two, and four also become two.
        QTest::newRow("three ; one pass") << QByteArray("a;;;b") << QByteArray("a;;b");
        QTest::newRow("four ; one pass") << QByteArray("a;;;;b") << QByteArray("a;;b");
        // The two ';' made from the two CR LF pairs are not collapsed. This shows that the ';'
        // collapse does not act on the ';' produced from CR LF.
        QTest::newRow("CRLF CRLF") << QByteArray("a\r\n\r\nb") << QByteArray("a;;b");
        QTest::newRow("tab kept") << QByteArray("a\tb") << QByteArray("a\tb");
    }
    void clean()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(CleanPage(in), out);
    }

    void tagValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("value");
        // The value is read from the first "<value>" after the tag up to the next "</value>".
        QTest::newRow("plain") << QByteArray("x<system>;<value>41</value>") << QByteArray("<system>")
                               << QByteArray("41");
        // Values of up to five characters are taken; six characters give an empty result.
        QTest::newRow("five characters") << QByteArray("<fan><value>12345</value>") << QByteArray("<fan>")
                                         << QByteArray("12345");
        QTest::newRow("six characters: empty")
            << QByteArray("<system><value>41.256</value>") << QByteArray("<system>") << QByteArray();
        QTest::newRow("empty value") << QByteArray("<vac><value></value>") << QByteArray("<vac>") << QByteArray();
        QTest::newRow("no closing mark") << QByteArray("<vac><value>231") << QByteArray("<vac>") << QByteArray();
        // The search window is 100 bytes counted from the start of the tag. Here "<value>" begins
        // at byte 100, so it is not found.
        QTest::newRow("value beyond 100 of the tag")
            << (QByteArray("<vac>") + QByteArray(95, 'x') + "<value>231</value>") << QByteArray("<vac>")
            << QByteArray();
        // With 75 filler bytes, "<value>" starts at byte 80 and "</value>" ends at byte 98, inside
        // the window.
        QTest::newRow("value just within 100") << (QByteArray("<vac>") + QByteArray(75, 'x') + "<value>231</value>")
                                               << QByteArray("<vac>") << QByteArray("231");
        // With 80 filler bytes, "</value>" runs from byte 95 to byte 103, past the window, so
        // nothing is read.
        QTest::newRow("closing cut by the 100") << (QByteArray("<vac>") + QByteArray(80, 'x') + "<value>231</value>")
                                                << QByteArray("<vac>") << QByteArray();
        // When the tag is missing, the search begins at the start of the text.
        QTest::newRow("tag absent: from the start")
            << QByteArray("<value>7</value><fan>") << QByteArray("<system>") << QByteArray("7");
        QTest::newRow("first value after the tag")
            << QByteArray("<value>1</value><fan><value>2</value>") << QByteArray("<fan>") << QByteArray("2");
        QTest::newRow("text shorter than the marks") << QByteArray("<fan>") << QByteArray("<fan>") << QByteArray();
        QTest::newRow("empty text") << QByteArray() << QByteArray("<fan>") << QByteArray();
    }
    void tagValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, value);
        QCOMPARE(TagValue(text, tag), value);
    }

    void uptime_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("value");
        // The uptime is the text between "<printas>" and "</printas>" after "<onlinetime>", with
        // its blanks kept.
        QTest::newRow("plain") << QByteArray("<onlinetime>;<value>1</value>;<printas> 3d 04h 12m</printas>")
                               << QByteArray(" 3d 04h 12m");
        // Up to 41 characters are taken; 42 characters give an empty result.
        QTest::newRow("41 characters") << (QByteArray("<onlinetime><printas>") + QByteArray(41, 'u') + "</printas>")
                                       << QByteArray(41, 'u');
        QTest::newRow("42 characters: empty")
            << (QByteArray("<onlinetime><printas>") + QByteArray(42, 'u') + "</printas>") << QByteArray();
        // With 150 filler bytes after the 12-byte tag, "<printas>" starts at byte 162, which the
        // row expects to lie beyond the 160-byte limit.
        QTest::newRow("printas beyond 160")
            << (QByteArray("<onlinetime>") + QByteArray(150, 'x') + "<printas>1d</printas>") << QByteArray();
        QTest::newRow("no closing mark") << QByteArray("<onlinetime><printas>1d") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void uptime()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, value);
        QCOMPARE(Uptime(text), value);
    }

    void indicators_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("bits");
        const QByteArray head(20, 'h');
        // The flag bits are SYSERR 1, ETH 2 and INTERF 4. The 20-byte head places the block past
        // the first 10 bytes.
        QTest::newRow("SYSERR and ETH") << (head + "<indicators><SYSERR>1</SYSERR><ETH>1</ETH></indicators>") << 3;
        QTest::newRow("all three") << (head + "<indicators><SYSERR><ETH><INTERF>") << 7;
        // A block without flags gives 0, while no block at all gives -1.
        QTest::newRow("block without flags") << (head + "<indicators></indicators>") << 0;
        QTest::newRow("no block, ETH present") << (head + "<ETH>1</ETH>") << -1;
        QTest::newRow("block at the start") << QByteArray("<indicators><ETH>") << -1;
        // A block starting at offset 9 lies within the first 10 bytes and counts as missing. At
        // offset 10, in the next row, it counts.
        QTest::newRow("block at 10: within the first 10") << (QByteArray(9, 'h') + "<indicators><ETH>") << -1;
        QTest::newRow("block at 11") << (QByteArray(10, 'h') + "<indicators><ETH>") << 2;
        // A flag anywhere after the 10th byte counts, also when it stands
        // within the first 10 as well.
        QTest::newRow("flag within the first 10 and after")
            << (QByteArray("<INTERF>xxxxxxxxxxxx") + "<indicators>" + "<INTERF>") << 4;
        // Flags are looked for only from offset 10 on, so an INTERF at offset 0 adds nothing.
        QTest::newRow("flag only within the first 10") << (QByteArray("<INTERF>xxxxxxxxxxxx") + "<indicators>") << 0;
        QTest::newRow("ETH first within 10, again after the block") << QByteArray("<ETH>_____<indicators><ETH>") << 2;
        // A flag starting at offset 9 is missed, while one at offset 10, in the next row, is
        // found.
        QTest::newRow("flag starting at byte 10")
            << (QByteArray(9, 'h') + "<ETH>" + QByteArray(10, 'h') + "<indicators>") << 0;
        QTest::newRow("flag starting at byte 11")
            << (QByteArray(10, 'h') + "<ETH>" + QByteArray(10, 'h') + "<indicators>") << 2;
        // A flag need not lie inside the block: any occurrence from offset 10 on sets its bit.
        QTest::newRow("flag before the block counts") << (head + "<ETH><indicators>") << 2;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void indicators()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, bits);
        QCOMPARE(Indicators(text), bits);
    }

    void pages_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("indicators");
        // samplePage takes the temperature, fan, mains and uptime values and the indicator bits,
        // with -1 meaning no block, matching the arguments of line().
        QTest::newRow("the sample page") << FakeWebServer::samplePage() << line("41", "980", "231", " 3d 04h 12m") << 0;
        // A six-character temperature is dropped, which leaves the temperature field empty.
        QTest::newRow("six-character temperature")
            << FakeWebServer::samplePage("41.256") << line("", "980", "231", " 3d 04h 12m") << 0;
        QTest::newRow("SYSERR and ETH") << FakeWebServer::samplePage("41", "980", "231", " 3d 04h 12m", 3)
                                        << line("41", "980", "231", " 3d 04h 12m") << 3;
        QTest::newRow("no indicators block")
            << FakeWebServer::samplePage("41", "980", "231", "1h", -1) << line("41", "980", "231", "1h") << -1;
        // When nothing arrives, the result is still a full line with empty fields, indicators of
        // -1 and error 0.
        QTest::newRow("nothing arrived") << QByteArray() << line("", "", "", "") << -1;
        // The page's values without control and format characters.
        QTest::newRow("right-to-left override in the uptime") << FakeWebServer::samplePage("41", "980", "231",
                                                                                           " \xE2\x80\xAE"
                                                                                           "3d 04h 12m")
                                                              << line("41", "980", "231", " 3d 04h 12m") << 0;
        // Zero-width space, tab and DEL are stripped from inside the values, which rejoins "41",
        // "980" and "231".
        QTest::newRow("zero-width space, tab and DEL in values") << FakeWebServer::samplePage("4\xE2\x80\x8B"
                                                                                              "1",
                                                                                              "9\t80",
                                                                                              "2\x7F"
                                                                                              "31")
                                                                 << line("41", "980", "231", " 3d 04h 12m") << 0;
        QTest::newRow("C1, escape, isolate, separator in the uptime")
            << FakeWebServer::samplePage("41", "980", "231",
                                         " 3d\xC2\x85 04h\x1B 12m\xE2\x81\xA6\xE2\x80\xA8\xEF\xBB\xBF")
            << line("41", "980", "231", " 3d 04h 12m") << 0;
        // Letters of other scripts pass through unchanged; only control and format characters are
        // removed.
        QTest::newRow("other scripts stay")
            << FakeWebServer::samplePage("41", "980", "231", " \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xCE\xB1")
            << line("41", "980", "231", QString::fromUtf8(" \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xCE\xB1")) << 0;
    }
    void pages()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, text);
        QFETCH(int, indicators);
        // As the reader joins its pieces: the page, then an empty further read.
        const Result r = ResultFromPage(JoinPieces({page, QByteArray()}));
        QCOMPARE(r.text, text);
        // Every parsed line must fit within StatusLineMaxLength.
        QVERIFY(r.text.size() <= StatusLineMaxLength);
        // Page results in these rows carry -1 for a missing block. A result of -99 would show an
        // empty optional, which here only ResultFromError gives.
        QCOMPARE(r.indicators.value_or(-99), indicators);
        QCOMPARE(r.error, 0);
    }

    void tagsAbsentTakeTheStart()
    {
        // Without its tag a value is looked for from the start of the text.
        const Result r = ResultFromPage(QByteArray("<value>9</value>"));
        // With every tag missing, the temperature, fan and mains all read the same first value,
        // and with no "<printas>" the uptime stays empty.
        QCOMPARE(r.text, line("9", "9", "9", ""));
        // The explicit length of 18 keeps the embedded zero bytes. The text must still parse
        // without an error and report no block.
        const Result junk = ResultFromPage(QByteArray("\x00\xff<value>\x00</value>", 18));
        QCOMPARE(junk.error, 0);
        QCOMPARE(junk.indicators.value_or(-99), -1);
    }

    void degreeSignIsUtf8()
    {
        const Result r = ResultFromPage(FakeWebServer::samplePage());
        // The degree sign reaches the text as its two UTF-8 bytes, just before "C".
        QVERIFY(r.text.toUtf8().contains("41\xC2\xB0"
                                         "C"));
    }

    // Every prefix and every cut of a page parses without reading outside
    // the text; a few cuts give known values.
    void everyPrefixAndSuffix()
    {
        // A cleaned page with all three flags set, so its indicators read 7.
        const QByteArray page = CleanPage(FakeWebServer::samplePage("41", "980", "231", " 3d 04h 12m", 7));
        // i runs up to page.size() inclusive, so the empty prefix and the empty suffix are
        // included.
        for (qsizetype i = 0; i <= page.size(); ++i) {
            for (const QByteArray &t : {page.left(i), page.mid(i)}) {
                (void)TagValue(t, "<system>");
                (void)TagValue(t, "<fan>");
                (void)Uptime(t);
                (void)Indicators(t);
            }
        }

        // The whole page.
        QCOMPARE(TagValue(page.left(page.size()), "<system>"), QByteArray("41"));
        QCOMPARE(TagValue(page.mid(0), "<fan>"), QByteArray("980"));
        QCOMPARE(Uptime(page), QByteArray(" 3d 04h 12m"));
        QCOMPARE(Indicators(page), 7);
        // An empty text gives -1.
        QCOMPARE(Indicators(page.left(0)), -1);
        QCOMPARE(TagValue(page.mid(page.size()), "<system>"), QByteArray());

        // A value cut before its closing mark is empty; right after it, whole.
        const qsizetype systemClose = page.indexOf("</value>", page.indexOf("<system>"));
        QVERIFY(systemClose > 0);
        QCOMPARE(TagValue(page.left(systemClose), "<system>"), QByteArray());
        // 8 is the length of "</value>", so this cut keeps the closing mark whole.
        QCOMPARE(TagValue(page.left(systemClose + 8), "<system>"), QByteArray("41"));
        QCOMPARE(Uptime(page.left(page.indexOf("</printas>"))), QByteArray());
        // Without its tag, the first value of the text is read.
        QCOMPARE(TagValue(page.mid(page.indexOf("<fan>")), "<system>"), QByteArray("980"));

        // Indicators: none before the block, the flags up to the cut, none
        // when the block starts the text.
        QCOMPARE(Indicators(page.left(page.indexOf("<indicators>"))), -1);
        // A cut just before "<ETH>" leaves only SYSERR, giving 1; a cut before "<INTERF>" leaves
        // SYSERR and ETH, giving 3.
        QCOMPARE(Indicators(page.left(page.indexOf("<ETH>"))), 1);
        QCOMPARE(Indicators(page.left(page.indexOf("<INTERF>"))), 3);
        // With the block at offset 0 it lies within the first 10 bytes and counts as missing.
        QCOMPARE(Indicators(page.mid(page.indexOf("<indicators>"))), -1);
    }
};

// QTEST_GUILESS_MAIN runs the slots with a QCoreApplication but without a GUI application.
QTEST_GUILESS_MAIN(TestWebStatus)
#include "tst_web_status.moc"
