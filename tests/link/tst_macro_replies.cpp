// A macro's text as sent, the replies it expects, and reading them all so
// that none is left for the next poll: by tables, and against the fake unit.
#include "link/macro_replies.h"

#include "fakeunit/fakeunit.h"
#include "link/block_socket.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace MacroReplies;

namespace {
// A scripted reader: each call takes the next piece, or nothing.
struct Script {
    // Pieces come out in order, one per call; once the list is empty each call returns an empty
    // array, which the readers under test take as nothing arriving.
    QList<QByteArray> pieces;
    // Every timeout the code under test asks for, in call order, so a test can check that later
    // reads get only the time that is left.
    QList<int> waits;
    // Fake time in ms: each read moves it on by stepMs, and the lambdas handed to the functions as
    // their clock return it, so time passes only when a read happens.
    std::int64_t clock = 0;
    int stepMs = 10;
    // The requested wait is recorded but never slept; the clock just jumps by stepMs.
    QByteArray operator()(int ms)
    {
        waits << ms;
        clock += stepMs;
        return pieces.isEmpty() ? QByteArray() : pieces.takeFirst();
    }
};
}   // namespace

class TestMacroReplies : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the macro as typed, the text that goes out, and how many reply lines and
    // whether any reply that text should bring. As the rows show, an escaped n becomes CR LF, t a
    // tab and s a blank, and a doubled ';' is cut to one in a single pass, so three become two.
    void textToSend_data()
    {
        QTest::addColumn<QString>("macro");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("wants");
        QTest::newRow("query") << "*idn?"
                               << "*idn?" << 1 << true;
        QTest::newRow("command") << "output 0"
                                 << "output 0" << 0 << false;
        // Queries joined by ';' on one line still count as one reply line.
        QTest::newRow("joined queries, one line") << "meas:volt?;meas:curr?"
                                                  << "meas:volt?;meas:curr?" << 1 << true;
        QTest::newRow(";; made ;") << "outp 1;;meas:volt?"
                                   << "outp 1;meas:volt?" << 1 << true;
        QTest::newRow(";;; one pass") << "a;;;b"
                                      << "a;;b" << 0 << false;
        QTest::newRow("escaped line end") << "meas:volt?\\nmeas:curr?"
                                          << "meas:volt?\r\nmeas:curr?" << 2 << true;
        // Only the line with a '?' counts: the command line before it adds no reply line.
        QTest::newRow("command, then query") << "outp 1\\n*idn?"
                                             << "outp 1\r\n*idn?" << 1 << true;
        QTest::newRow("tab and blank escapes") << "syst:beep\\t\\s*opc?"
                                               << "syst:beep\t *opc?" << 1 << true;
        // The C++ literal holds a, two backslashes, z, n; what goes out is a, one backslash, n,
        // and that pair is no line end, so no reply line is counted.
        QTest::newRow("literal pair") << "a\\\\zn"
                                      << "a\\n"
                                      << 0 << false;
    }
    void textToSend()
    {
        QFETCH(QString, macro);
        QFETCH(QString, sent);
        QFETCH(int, lines);
        QFETCH(bool, wants);
        QCOMPARE(TextToSend(macro), sent);
        // The counts are taken from the text as sent, after escapes and ';' are resolved, not from
        // the macro.
        QCOMPARE(ExpectedReplyLines(sent), lines);
        QCOMPARE(WantsReply(sent), wants);
        // Across every row, wanting a reply matches holding a '?'.
        QCOMPARE(WantsReply(sent), sent.contains(u'?'));
    }

    void readReplies()
    {
        Script s;
        s.pieces = {"A\n", "B", "\n", "late\n"};
        // Three reads bring A, then B, then a line end; that second line end meets the count of
        // two, so reading stops before the fourth piece.
        const QByteArray got = ReadReplies(2, 1000, std::ref(s), [&s] { return s.clock; });
        QCOMPARE(got, QByteArray("A\nB\n"));
        QCOMPARE(s.pieces, QList<QByteArray>{"late\n"});   // not read: both lines are in
        // The first read gets the whole 1000 ms.
        QCOMPARE(s.waits.first(), 1000);

        // Nothing comes: one read, then give up.
        Script none;
        // The empty first read ends the call at once rather than trying again until the time is
        // up.
        QCOMPARE(ReadReplies(1, 1000, std::ref(none), [&none] { return none.clock; }), QByteArray());
        QCOMPARE(none.waits.size(), 1);

        // The time runs out between pieces.
        Script slow;
        slow.stepMs = 600;
        slow.pieces = {"A\n", "B\n"};
        // Each read costs 600 ms: the first waits 1000 and the clock reaches 600, the second waits
        // the 400 left and the clock reaches 1200, past the limit, so only two of three lines come
        // back and nothing more is asked for.
        QCOMPARE(ReadReplies(3, 1000, std::ref(slow), [&slow] { return slow.clock; }), QByteArray("A\nB\n"));
        QCOMPARE(slow.waits, (QList<int>{1000, 400}));

        // Nothing expected: nothing read.
        Script zero;
        zero.pieces = {"x\n"};
        // With zero lines expected the reader is never called.
        QCOMPARE(ReadReplies(0, 1000, std::ref(zero), [&zero] { return zero.clock; }), QByteArray());
        QVERIFY(zero.waits.isEmpty());

        // The size bound.
        Script flood;
        for (int i = 0; i < 100; ++i)
            flood.pieces << QByteArray(100, 'x');
        // The fifth argument caps the bytes kept: 100 pieces of 100 bytes with no line end stop at
        // 1000.
        QCOMPARE(ReadReplies(
                     1, 100000, std::ref(flood), [&flood] { return flood.clock; }, 1000)
                     .size(),
                 1000);
        // One read brings more than the limit: the limit holds all the same.
        Script big;
        big.pieces = {QByteArray(37, 'y') + "\nd", "more\n"};
        // The first piece already holds a line end, yet only its first 5 bytes come back; the cap
        // cuts inside a single read.
        QCOMPARE(ReadReplies(
                     1, 1000, std::ref(big), [&big] { return big.clock; }, 5),
                 QByteArray("yyyyy"));
        Script twice;
        twice.pieces = {"abc", "defgh\n"};
        // The cap also cuts across reads: 3 bytes, then 2 of the second piece make 5.
        QCOMPARE(ReadReplies(
                     1, 1000, std::ref(twice), [&twice] { return twice.clock; }, 5),
                 QByteArray("abcde"));
        Script none2;
        none2.pieces = {"x\n"};
        // A cap of 0 returns at once without a read.
        QCOMPARE(ReadReplies(
                     1, 1000, std::ref(none2), [&none2] { return none2.clock; }, 0),
                 QByteArray());
        QVERIFY(none2.waits.isEmpty());
    }

    // The poll after a macro query: the lines ahead of the first line with
    // the poll's fields are what was left of the macro's replies.
    void pollReplyAfterMacro_data()
    {
        // first is what the poll's first read brought, pieces the reads after it, poll the
        // expected result, and reads how many more reads are made.
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<QByteArray>("poll");
        QTest::addColumn<int>("reads");
        const QByteArray p = "5000;12.345;1.500;0;0\n";
        const QByteArray idn = "DUVAV DIDIVUZARIZ,MDL15-100,1234,P0201\n";
        // When the first line already fits, nothing more is read and the pending x\n is left.
        QTest::newRow("the poll's reply at once") << p << QList<QByteArray>{"x\n"} << 10 << p << 0;
        // From the fitting line on, everything already in hand is returned, trailing lines
        // included.
        QTest::newRow("the poll's reply, then more") << p + "x\n" << QList<QByteArray>{} << 10 << p + "x\n" << 0;
        QTest::newRow("late reply ahead, one read") << idn + p << QList<QByteArray>{} << 10 << p << 0;
        QTest::newRow("late reply, then the poll's") << idn << QList<QByteArray>{p} << 10 << p << 1;
        QTest::newRow("answered twice") << idn + idn << QList<QByteArray>{p} << 10 << p << 1;
        // The fitting line is split over two reads: the result joins them, and the idn line ahead
        // of it is dropped.
        QTest::newRow("poll's reply split") << idn + "5000;12.3" << QList<QByteArray>{"45;1.500;0;0\n"} << 10 << p << 1;
        // The partial line from the first read is completed by the next read and then dropped like
        // any line ahead of the poll's.
        QTest::newRow("late reply split") << QByteArray("DUVAV,") << QList<QByteArray>{"1\n" + p} << 10 << p << 1;
        // A CR LF line end is kept as received.
        QTest::newRow("CR LF") << QByteArray("x\r\n5000;12.345;1.500;0;0\r\n") << QList<QByteArray>{} << 10
                               << QByteArray("5000;12.345;1.500;0;0\r\n") << 0;
        // Six fields do not fit, so reading goes on to the next line, which has five.
        QTest::newRow("a field more is no poll reply")
            << QByteArray("1;2;3;4;5;6\n") << QList<QByteArray>{p} << 10 << p << 1;
        // A second read comes back empty and ends the search; with no fitting line, all bytes read
        // are returned.
        QTest::newRow("nothing fits: all as read") << idn << QList<QByteArray>{"garbage\n"} << 10 << idn + "garbage\n"
                                                   << 2;
        // At 600 ms a read, the clock passes 1000 after the second piece, so p is never read and
        // all read so far is returned.
        QTest::newRow("the time runs out") << idn << QList<QByteArray>{"x\n", "y\n", p} << 600 << idn + "x\ny\n" << 2;
    }

    void pollReplyAfterMacro()
    {
        QFETCH(QByteArray, first);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, stepMs);
        QFETCH(QByteArray, poll);
        QFETCH(int, reads);
        Script s;
        s.pieces = pieces;
        s.stepMs = stepMs;
        // With 5 here a line of five ';'-separated fields counts as the poll's reply, per the
        // rows.
        QCOMPARE(PollReplyAfterMacro(first, 5, 1000, std::ref(s), [&s] { return s.clock; }), poll);
        QCOMPARE(s.waits.size(), reads);
        if (!s.waits.isEmpty())
            QCOMPARE(s.waits.first(), 1000);
    }

    void drain()
    {
        Script s;
        s.pieces = {"x\n", "y\n"};
        // Each drain read waits 20 ms; the third, empty read ends it, giving three waits.
        QCOMPARE(DrainLeftovers(std::ref(s)), QByteArray("x\ny\n"));
        QCOMPARE(s.waits, (QList<int>{20, 20, 20}));
        Script endless;
        for (int i = 0; i < 100; ++i)
            endless.pieces << "z";
        // With the extra arguments 5 and 10, a stream that never goes quiet still stops at 10
        // bytes.
        QCOMPARE(DrainLeftovers(std::ref(endless), 5, 10).size(), 10);
    }

    // Against the fake unit: the second reply of a two-line macro comes
    // after the first read; it is read with the macro, not by the next poll.
    void twoLineMacroOnTheWire()
    {
        FakeUnitConfig cfg;
        // Each reply is held back by this delay, so ReadReplies has to go on reading past the
        // first line within its 1000 ms.
        cfg.replyDelayMs = 60;
        FakeUnit unit(cfg);
        QVERIFY(unit.start());
        TBlockSocket sock;
        QVERIFY(sock.connectTo(QStringLiteral("127.0.0.1"), QString::number(unit.port()), 2000));
        const QString text = TextToSend(QStringLiteral("*idn?\\n*pud?"));
        // The macro's own CR LF sits inside; the appended LF ends its last line.
        QVERIFY(sock.sendBytes(text.toUtf8() + '\n', 1000));
        QElapsedTimer clock;
        clock.start();
        auto read = [&sock](int ms) { return sock.recvPacket(ms); };
        // Two lines are expected, one per query, and the real elapsed time stands in for the
        // clock.
        const QByteArray replies = ReadReplies(ExpectedReplyLines(text), 1000, read,
                                               [&clock] { return clock.elapsed(); });
        QCOMPARE(replies, cfg.idn.toUtf8() + '\n' + cfg.pud.toUtf8() + '\n');
        // Nothing must be left on the socket once both replies are read.
        QCOMPARE(DrainLeftovers(read), QByteArray());
        // The unit splits at LF, so the CR of the macro's CR LF stays on the first line.
        QCOMPARE(unit.lines(), (QStringList{QStringLiteral("*idn?\r"), QStringLiteral("*pud?")}));
        // The next query gets its own reply.
        QVERIFY(sock.sendBytes("meas:volt?\n", 1000));
        QCOMPARE(sock.recvPacket(1000), cfg.volt.toUtf8() + '\n');
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestMacroReplies)
#include "tst_macro_replies.moc"
