// The discovery's datagrams, reply table, address conversions, cell texts,
// colour marks, log texts and search steps, without sockets.
#include "core/colours.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "discovery/discovery_grid.h"
#include "discovery/discovery_rules.h"
#include "discovery/udp_net.h"
#include "discovery/udp_protocol.h"
#include "fake_discovery.h"

#include <QtTest>

namespace {

// Blanks are removed before decoding, so the groups in the test data are only for reading. For
// example, "0102 C0A80097 FF" becomes the seven bytes 01 02 C0 A8 00 97 FF.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

}   // namespace

// Calls the discovery's conversion, table and text functions directly, and checks their results
// against literal bytes and strings. Only listenerSteps and listenerStepsVerbose send notes, and
// they send them to a recorder instead of a window.
class TestDiscoveryProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function. The reply table and verbose flag that the
    // listener tests change in UdpNet() therefore start over each time.
    void init() { ResetSharedState(); }

    // Each slot named with _data fills the rows for the slot of the same name without that suffix.
    // Qt Test runs that slot once per row, and QFETCH reads the row's columns.
    void strToIp_data();
    void strToIp();
    void ipToStrAndBytes();

    void replyLengths_data();
    void replyLengths();
    void duplicates_data();
    void duplicates();
    void slot251IsReplaced();
    void searchKeepsSlotBytes();

    void configDatagrams_data();
    void configDatagrams();
    void staticDatagramNeedsSixMacBytes();
    void accessCode_data();
    void accessCode();

    void parseReply_data();
    void parseReply();
    void parseReplyTextsArePlain();
    void parseReplyWithoutFormatCharacters_data();
    void parseReplyWithoutFormatCharacters();

    void colourMark_data();
    void colourMark();
    void serialNumber_data();
    void serialNumber();

    void hexDump_data();
    void hexDump();
    void logTexts_data();
    void logTexts();
    void windowTexts();

    void searchSteps();
    void tickAfterReply_data();
    void tickAfterReply();

    void sendAddressList_data();
    void sendAddressList();
    void localIpList_data();
    void localIpList();
    void interfaceList();

    void listenerSteps();
    void listenerStepsVerbose();
    void editedAddressText_data();
    void editedAddressText();
};

// ---------------------------------------------------------------------------
// Addresses
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::strToIp_data()
{
    // Each row gives the typed text and the dotted form of the 32-bit value StrToIp makes from it.
    // The parts add up as a*2^24 + b*2^16 + c*2^8 + d, wrapping at 32 bits.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ip");
    QTest::newRow("plain") << "192.168.0.151"
                           << "192.168.0.151";
    QTest::newRow("two parts") << "10.1"
                               << "10.1.0.0";
    QTest::newRow("three parts") << "192.168.1"
                                 << "192.168.1.0";
    // 300 = 256 + 44, so the last part carries 1 into the third part: 3 + 1 = 4, which gives
    // 1.2.4.44.
    QTest::newRow("part above 255 carries") << "1.2.3.300"
                                            << "1.2.4.44";
    // 256 * 2^24 is 2^32, which wraps to 0, so only the last part's 1 is left.
    QTest::newRow("first part 256 wraps") << "256.0.0.1"
                                          << "0.0.0.1";
    // 300 * 2^24 leaves 44 * 2^24 after wrapping at 2^32, so the first part shows as 44.
    QTest::newRow("first part 300 wraps") << "300.1.1.1"
                                          << "44.1.1.1";
    // -1 * 2^24 wraps to 255 * 2^24 in 32 bits.
    QTest::newRow("negative part") << "-1.0.0.0"
                                   << "255.0.0.0";
    QTest::newRow("largest") << "255.255.255.255"
                             << "255.255.255.255";
    // Blanks on either side of a part are ignored, including blanks next to the dots.
    QTest::newRow("blanks around parts") << " 10 . 2 .3. 4 "
                                         << "10.2.3.4";
    QTest::newRow("empty") << ""
                           << "0.0.0.0";
    QTest::newRow("not numbers") << "a.b.c.d"
                                 << "0.0.0.0";
    // A part that is not decimal counts as 0, while the other parts are still read.
    QTest::newRow("hex is no number") << "$FF.1.1.1"
                                      << "0.1.1.1";
    // A part too large for 32 bits counts as 0 instead of wrapping.
    QTest::newRow("beyond 32 bits is no number") << "99999999999.1.1.1"
                                                 << "0.1.1.1";
    // 2147483647 is 0x7FFFFFFF, so the last part alone fills the lower 31 bits, which shows as
    // 127.255.255.255.
    QTest::newRow("int32 max part") << "0.0.0.2147483647"
                                    << "127.255.255.255";
    // Only four parts are read, so the fifth part makes no difference.
    QTest::newRow("text after fourth part ignored") << "1.2.3.4.5"
                                                    << "1.2.3.4";
    // Each empty part counts as 0, so "..7." gives 0.0.7.0.
    QTest::newRow("empty parts") << "..7."
                                 << "0.0.7.0";
    // One leading '+' is allowed, a second sign makes the part no number.
    QTest::newRow("plus part") << "+1.2.3.4"
                               << "1.2.3.4";
    QTest::newRow("plus minus part") << "+-1.2.3.4"
                                     << "0.2.3.4";
    QTest::newRow("two plus part") << "++1.2.3.4"
                                   << "0.2.3.4";
    QTest::newRow("minus plus part") << "-+1.2.3.4"
                                     << "0.2.3.4";
    QTest::newRow("plus minus last part") << "1.2.3.+-4"
                                          << "1.2.3.0";
    // A blank between the sign and the digits makes the part no number, so it counts as 0.
    QTest::newRow("plus then blank") << "+ 1.2.3.4"
                                     << "0.2.3.4";
}

void TestDiscoveryProtocol::strToIp()
{
    QFETCH(QString, text);
    QFETCH(QString, ip);
    // The check goes through IpToStr, so the expected text fixes all 32 bits of the value StrToIp
    // returns.
    QCOMPARE(IpToStr(StrToIp(text)), ip);
}

void TestDiscoveryProtocol::ipToStrAndBytes()
{
    // The most significant byte comes first: C0 = 192, A8 = 168, 00 = 0, 97 = 151.
    QCOMPARE(IpToStr(0xC0A80097u), QStringLiteral("192.168.0.151"));
    QCOMPARE(StrToIp(QStringLiteral("192.168.0.151")), 0xC0A80097u);
    QCOMPARE(IpToStr(0), QStringLiteral("0.0.0.0"));
    const QByteArray b = Hex("0102 C0A80097 FF");
    // DottedBytes and IpFromBytes read the four bytes starting at the given offset. Offset 2 skips
    // 01 02 and reads C0 A8 00 97.
    QCOMPARE(DottedBytes(b, 2), QStringLiteral("192.168.0.151"));
    QCOMPARE(IpFromBytes(b, 2), 0xC0A80097u);
    // Bytes the data does not have count as 0.
    QCOMPARE(DottedBytes(b, 5), QStringLiteral("151.255.0.0"));
    // An empty array at any offset gives four zero bytes.
    QCOMPARE(DottedBytes(QByteArray(), 6), QStringLiteral("0.0.0.0"));
}

// ---------------------------------------------------------------------------
// Reply table
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::replyLengths_data()
{
    // Lengths above 255 are reported and stored as 255 bytes, while LastDatagram keeps the whole
    // datagram.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("stored");
    QTest::newRow("5") << 5 << 5 << 5;
    QTest::newRow("100") << 100 << 100 << 100;
    QTest::newRow("255") << 255 << 255 << 255;
    QTest::newRow("256") << 256 << 255 << 255;
    QTest::newRow("300") << 300 << 255 << 255;
}

void TestDiscoveryProtocol::replyLengths()
{
    QFETCH(int, length);
    QFETCH(int, reported);
    QFETCH(int, stored);
    ReplyTable t;
    // Each byte holds its own index, so any cut or shift in the stored slot changes the
    // comparison.
    QByteArray d(length, 'x');
    for (int i = 0; i < length; ++i)
        d[i] = char(i & 0xFF);
    const ReplyTable::Accepted a = t.Accept(d);
    // The first datagram in a fresh table is not a duplicate and takes slot 1, whatever its
    // length.
    QVERIFY(!a.duplicate);
    QCOMPARE(a.slot, 1);
    QCOMPARE(a.reportLength, reported);
    QCOMPARE(t.ReplyCount(), 1);
    QCOMPARE(t.Slot(1), d.left(stored));
    QCOMPARE(t.LastDatagram(), d);   // whole, not cut
}

void TestDiscoveryProtocol::duplicates_data()
{
    // A second reply is a duplicate when its first six bytes, the MAC, equal those of a stored
    // reply once the letters a..z are folded to A..Z.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("same MAC, rest differs") << QByteArray("ABCDEF-one") << QByteArray("ABCDEF-two") << true;
    QTest::newRow("MACs differ in case") << QByteArray("abcdef-one") << QByteArray("ABCDEF-two") << true;
    QTest::newRow("mixed case") << QByteArray("aBcDeZ") << QByteArray("AbCdEz") << true;
    // Only the sixth byte differs (5E against 5F), so the key covers all six MAC bytes.
    QTest::newRow("last MAC byte differs") << Hex("001A2B3C4D5E 00") << Hex("001A2B3C4D5F 00") << false;
    // E1 and C1 differ by 0x20, as a letter and its capital do, but only ASCII a..z are folded.
    QTest::newRow("only a..z fold") << Hex("E1 000000000000") << Hex("C1 000000000000") << false;
    // '{' and '[' also differ by 0x20, but they are not letters, so they are not folded.
    QTest::newRow("brace is not a letter") << QByteArray("{bcdef") << QByteArray("[BCDEF") << false;
    QTest::newRow("short, same bytes") << Hex("010203") << Hex("010203") << true;
    // A three-byte key against a six-byte key does not match even though the first three bytes are
    // equal.
    QTest::newRow("short against longer") << Hex("010203") << Hex("010203040506") << false;
    // A second datagram with no bytes counts as a duplicate, even against a six-byte reply.
    QTest::newRow("empty is always a duplicate") << Hex("010203040506") << QByteArray() << true;
}

void TestDiscoveryProtocol::duplicates()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, duplicate);
    ReplyTable t;
    QVERIFY(!t.Accept(first).duplicate);
    const ReplyTable::Accepted a = t.Accept(second);
    QCOMPARE(a.duplicate, duplicate);
    // A duplicate adds no slot, so the count stays at 1. A new MAC takes slot 2.
    QCOMPARE(t.ReplyCount(), duplicate ? 1 : 2);
    // LastDatagram holds the latest datagram whether or not it was a duplicate.
    QCOMPARE(t.LastDatagram(), second);
    // A duplicate leaves the stored reply as it was.
    QCOMPARE(t.Slot(1), first);
}

void TestDiscoveryProtocol::slot251IsReplaced()
{
    ReplyTable t;
    // MAC bytes above 0x7F: no two of them fold to the same.
    auto reply = [](int n) {
        // The template is 02 00 00 00 00 00 55. Bytes 4 and 5 then take 0x80|(n>>7) and
        // 0x80|(n&0x7F). For example, n = 252 gives 81 FC, and n = 1 gives 80 81.
        QByteArray d = Hex("0200000000 00 55");
        d[4] = char(0x80 | (n >> 7));
        d[5] = char(0x80 | (n & 0x7F));
        return d;
    };
    // The first 251 distinct replies fill slots 1 to 251 in order.
    for (int n = 1; n <= 251; ++n)
        QCOMPARE(t.Accept(reply(n)).slot, n);
    QCOMPARE(t.ReplyCount(), 251);
    // The 252nd distinct reply replaces the 251st.
    const ReplyTable::Accepted a = t.Accept(reply(252));
    QVERIFY(!a.duplicate);
    QCOMPARE(a.slot, 251);
    QCOMPARE(t.ReplyCount(), 251);
    QCOMPARE(t.Slot(251), reply(252));
    // Only slot 251 is overwritten, so slot 250 still holds reply 250.
    QCOMPARE(t.Slot(250), reply(250));
    // Earlier units are still known.
    QVERIFY(t.Accept(reply(7)).duplicate);
    QCOMPARE(t.ReplyCount(), 250);   // set back to 250 before the test, as every datagram does
    // Indexes outside the table (0, 256 and -1) give an empty array instead of failing.
    QVERIFY(t.Slot(0).isEmpty());
    QVERIFY(t.Slot(256).isEmpty());
    QVERIFY(t.Slot(-1).isEmpty());
}

void TestDiscoveryProtocol::searchKeepsSlotBytes()
{
    ReplyTable t;
    t.Accept(Hex("0A0B0C0D0E0F 01"));
    // StartSearch sets the count to 0 but leaves the bytes in the slots.
    t.StartSearch();
    QCOMPARE(t.ReplyCount(), 0);
    // The duplicate check looks only at slots within the count. With the count at 0, the same MAC
    // is new again and overwrites slot 1.
    QCOMPARE(t.Slot(1), Hex("0A0B0C0D0E0F 01"));
    // Not a duplicate of a slot outside the count.
    QVERIFY(!t.Accept(Hex("0A0B0C0D0E0F 02")).duplicate);
    QCOMPARE(t.Slot(1), Hex("0A0B0C0D0E0F 02"));
}

// ---------------------------------------------------------------------------
// Configuration datagrams
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::configDatagrams_data()
{
    // A DHCP switch datagram is 04, then the MAC bytes given, then 01 or 00 for on or off, then
    // the seven access code characters as Latin-1 ('1' is 0x31). A commit datagram is 02 followed
    // by the MAC bytes.
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("dhcpOn");
    QTest::addColumn<QByteArray>("dhcpOff");
    QTest::addColumn<int>("secretOffset");
    QTest::addColumn<QByteArray>("commit");
    // secretOffset is 1 + MAC length + 1. That gives 8 for six MAC bytes, 2 for none and 5 for
    // three.
    QTest::newRow("six MAC bytes") << Hex("001A2B3C4D5E") << "1234567" << Hex("04 001A2B3C4D5E 01 31323334353637")
                                   << Hex("04 001A2B3C4D5E 00 31323334353637") << 8 << Hex("02 001A2B3C4D5E");
    QTest::newRow("no MAC bytes") << QByteArray() << "7654321" << Hex("04 01 37363534333231")
                                  << Hex("04 00 37363534333231") << 2 << Hex("02");
    QTest::newRow("three MAC bytes") << Hex("AABBCC") << "0000000" << Hex("04 AABBCC 01 30303030303030")
                                     << Hex("04 AABBCC 00 30303030303030") << 5 << Hex("02 AABBCC");
}

void TestDiscoveryProtocol::configDatagrams()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, code);
    QFETCH(QByteArray, dhcpOn);
    QFETCH(QByteArray, dhcpOff);
    QFETCH(int, secretOffset);
    QFETCH(QByteArray, commit);
    const ConfigDatagram on = DhcpSwitchDatagram(mac, true, code);
    // Hex with blanks is compared instead of raw bytes, so a failure prints readable bytes.
    QCOMPARE(on.bytes.toHex(' '), dhcpOn.toHex(' '));
    QCOMPARE(on.secretOffset, secretOffset);
    QCOMPARE(on.secretLength, 7);
    // The seven bytes at secretOffset are the code itself. These are the bytes the log masks.
    QCOMPARE(on.bytes.mid(on.secretOffset, on.secretLength), code.toLatin1());
    const ConfigDatagram off = DhcpSwitchDatagram(mac, false, code);
    QCOMPARE(off.bytes.toHex(' '), dhcpOff.toHex(' '));
    QCOMPARE(CommitDatagram(mac).bytes.toHex(' '), commit.toHex(' '));
    // A commit datagram carries no access code, so it has no secret range.
    QCOMPARE(CommitDatagram(mac).secretOffset, -1);
}

void TestDiscoveryProtocol::staticDatagramNeedsSixMacBytes()
{
    // replyFor with a default unit builds a full reply. MacOfReply takes its first six bytes.
    const QByteArray reply = FakeDiscovery::replyFor(FakeDiscoveryUnit{});
    const QByteArray mac = MacOfReply(reply);
    QCOMPARE(mac, Hex("001A2B3C4D5E"));
    // The layout is 01, the six MAC bytes, then address, mask and gateway at four bytes each, most
    // significant first: 1 + 6 + 12 = 19 bytes. For example, C0A800C8 is 192.168.0.200.
    const auto d = StaticAddressDatagram(mac, StrToIp(QStringLiteral("192.168.0.200")),
                                         StrToIp(QStringLiteral("255.255.255.0")),
                                         StrToIp(QStringLiteral("192.168.0.1")));
    QVERIFY(d);
    QCOMPARE(d->bytes.toHex(' '), Hex("01 001A2B3C4D5E C0A800C8 FFFFFF00 C0A80001").toHex(' '));
    QCOMPARE(d->bytes.size(), 19);
    QCOMPARE(d->secretOffset, -1);
    // With five MAC bytes or none, StaticAddressDatagram returns an empty optional instead of a
    // shorter datagram.
    QVERIFY(!StaticAddressDatagram(Hex("001A2B3C4D"), 1, 2, 3));
    QVERIFY(!StaticAddressDatagram(QByteArray(), 1, 2, 3));
    // A reply shorter than six bytes gives back only the bytes it has.
    QCOMPARE(MacOfReply(Hex("0102")), Hex("0102"));
}

void TestDiscoveryProtocol::accessCode_data()
{
    // A valid code is exactly seven ASCII digits, and the default placeholder also passes. The
    // Arabic-Indic row shows that other Unicode digits are refused.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("placeholder") << DefaultConfigAccessCode << true;
    QTest::newRow("seven digits") << "9081726" << true;
    QTest::newRow("six digits") << "123456" << false;
    QTest::newRow("eight digits") << "12345678" << false;
    QTest::newRow("letter") << "12345a7" << false;
    QTest::newRow("blank") << "123 567" << false;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤٥٦٧") << false;
    QTest::newRow("empty") << "" << false;
}

void TestDiscoveryProtocol::accessCode()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(IsValidAccessCode(code), valid);
}

// ---------------------------------------------------------------------------
// Replies as grid cells
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::parseReply_data()
{
    // Each row gives the reply length, the unit's DHCP flag byte, whether the reply is long enough
    // to show, and the DHCP cell text. Below 106 bytes the reply is too short. At 106 bytes the
    // cell shows " N/A ", and at 107 bytes it shows " NO". From 108 bytes on, flag 1 gives " YES"
    // and any other value gives " NO".
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("dhcp");
    QTest::newRow("100 bytes") << 100 << 1 << false << "";
    QTest::newRow("105 bytes") << 105 << 1 << false << "";
    QTest::newRow("106 bytes") << 106 << 1 << true << " N/A ";
    QTest::newRow("107 bytes") << 107 << 1 << true << " NO";
    QTest::newRow("108 bytes, flag 1") << 108 << 1 << true << " YES";
    QTest::newRow("108 bytes, flag 0") << 108 << 0 << true << " NO";
    QTest::newRow("108 bytes, flag 2") << 108 << 2 << true << " NO";
    QTest::newRow("300 bytes, flag 1") << 300 << 1 << true << " YES";
}

void TestDiscoveryProtocol::parseReply()
{
    QFETCH(int, length);
    QFETCH(int, flag);
    QFETCH(bool, shown);
    QFETCH(QString, dhcp);
    FakeDiscoveryUnit u;
    u.length = length;
    u.dhcp = quint8(flag);
    u.userData = "Bench 1 B:yellow";
    const QByteArray d = FakeDiscovery::replyFor(u);
    // replyFor pads or cuts the reply to the unit's length, so ParseReply sees exactly that many
    // bytes.
    QCOMPARE(d.size(), length);
    const ParsedReply r = ParseReply(d);
    QCOMPARE(!r.tooShort, shown);
    if (!shown)
        return;
    QCOMPARE(r.mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
    QCOMPARE(r.ip, QStringLiteral("192.168.0.151"));
    QCOMPARE(r.mask, QStringLiteral("255.255.255.0"));
    QCOMPARE(r.gateway, QStringLiteral("192.168.0.1"));
    QCOMPARE(r.serial, QStringLiteral("1234567"));
    QCOMPARE(r.userData, QStringLiteral("Bench 1 B:yellow"));
    QCOMPARE(r.dhcp, dhcp);
    // The serial field is 20 bytes at every length shown. The user data starts at byte 31: a
    // 108-byte reply gives 77 bytes, and a 300-byte reply reaches the 170-byte cap.
    QCOMPARE(r.serialRaw.size(), 20);
    // The user data as far as the reply reaches, at most 170 bytes.
    QCOMPARE(r.userDataRaw.size(), qMin(length - 31, 170));
}

void TestDiscoveryProtocol::parseReplyTextsArePlain()
{
    FakeDiscoveryUnit u;
    // The tab and the 0x01 byte each become a blank, which gives "98 7 ".
    u.serial = QByteArray("98\t7\x01", 5);
    u.userData = "<b>bold</b><img src=x>";
    const ParsedReply r = ParseReply(FakeDiscovery::replyFor(u));
    QCOMPARE(r.serial, QStringLiteral("98 7 "));
    // Markup is kept as plain characters and not interpreted.
    QCOMPARE(r.userData, QStringLiteral("<b>bold</b><img src=x>"));
    // The serial text runs into the user data when it has no zero byte.
    u.serial = "ABCDEFGHIJKLM";
    u.userData = "xyz";
    QCOMPARE(ParseReply(FakeDiscovery::replyFor(u)).serial, QStringLiteral("ABCDEFGHIJKLMxyz"));
    // The example of the window's description.
    QByteArray d(110, '\0');
    d.replace(0, 6, Hex("001A2B3C4D5E"));
    d.replace(6, 4, Hex("C0A80097"));
    QCOMPARE(ParseReply(d).mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
    QCOMPARE(ParseReply(d).ip, QStringLiteral("192.168.0.151"));
    QCOMPARE(ParseReply(d).serial, QString());
}

// Control and format characters of the unit's texts never reach the grid:
// a right-to-left override would reverse the rest of the row. The colour
// mark is still read from the texts as the unit sent them.
void TestDiscoveryProtocol::parseReplyWithoutFormatCharacters_data()
{
    // Each row gives the UTF-8 bytes the unit sends and the texts the grid gets after the
    // characters named in the row title are removed.
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("userData");
    QTest::addColumn<QString>("shownSerial");
    QTest::addColumn<QString>("shownUserData");
    QTest::newRow("right-to-left override") << QByteArray("12\xE2\x80\xAE"
                                                          "34")
                                            << QByteArray("Rack \xE2\x80\xAE"
                                                          "2 left")
                                            << "1234"
                                            << "Rack 2 left";
    QTest::newRow("isolates and marks") << QByteArray("5\xE2\x81\xA6"
                                                      "6\xE2\x80\x8F")
                                        << QByteArray("a\xE2\x81\xA7"
                                                      "b\xE2\x81\xA9"
                                                      "c")
                                        << "56"
                                        << "abc";
    QTest::newRow("zero width and BOM") << QByteArray("7\xE2\x80\x8B"
                                                      "8")
                                        << QByteArray("\xEF\xBB\xBF"
                                                      "B:red\xE2\x80\x8D")
                                        << "78"
                                        << "B:red";
    QTest::newRow("C1 control, line and paragraph separators") << QByteArray("9\xC2\x85"
                                                                             "0")
                                                               << QByteArray("x\xE2\x80\xA8"
                                                                             "y\xE2\x80\xA9"
                                                                             "z\xC2\x9B"
                                                                             "1m")
                                                               << "90"
                                                               << "xyz1m";
    QTest::newRow("tag characters") << QByteArray("1") << QByteArray("flag\xF3\xA0\x81\x81\xF3\xA0\x81\xBF") << "1"
                                    << "flag";
    // C0 controls are not removed but become blanks. The final CR LF therefore becomes two
    // trailing blanks, while the letters outside ASCII stay.
    QTest::newRow("C0 controls stay blanks, letters stay") << QByteArray("4\t2")
                                                           << QByteArray("\xC3\x9F"
                                                                         "B:\xD7\x90\r\n")
                                                           << "4 2"
                                                           << QString::fromUtf8("\xC3\x9F"
                                                                                "B:\xD7\x90  ");
}

void TestDiscoveryProtocol::parseReplyWithoutFormatCharacters()
{
    QFETCH(QByteArray, serial);
    QFETCH(QByteArray, userData);
    QFETCH(QString, shownSerial);
    QFETCH(QString, shownUserData);
    FakeDiscoveryUnit u;
    u.serial = serial;
    u.userData = userData;
    const ParsedReply r = ParseReply(FakeDiscovery::replyFor(u));
    QCOMPARE(r.serial, shownSerial);
    QCOMPARE(r.userData, shownUserData);
    // Checks every character of both cell texts for the Unicode categories Cf and Cc. On a failure
    // it prints the character's code in hex.
    for (const QString &t : {r.serial, r.userData})
        for (QChar c : t)
            QVERIFY2(c.category() != QChar::Other_Format && c.category() != QChar::Other_Control,
                     qPrintable(QString::number(c.unicode(), 16)));
    // The raw texts keep what the unit sent.
    QVERIFY(r.userDataRaw.startsWith(QString::fromUtf8(userData)));
}

void TestDiscoveryProtocol::colourMark_data()
{
    // The colour values put red in the low byte: red is 0x0000FF, blue is 0xFF0000 and yellow is
    // 0x00FFFF.
    QTest::addColumn<QByteArray>("userData");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("colour");   // -1: no mark
    // The colour expected when there is no usable "B:" mark, computed from the same serial the
    // reply carries.
    const int bySerial = ColorBySerial(1234567);
    // A lower-case "b:" is read as well.
    QTest::newRow("user data colour") << QByteArray("Bench 1 b:yellow") << QByteArray("1234567") << true << 0x00FFFF;
    // When user data colours are not allowed, the serial decides even though a valid mark is
    // present.
    QTest::newRow("user data colour not allowed")
        << QByteArray("Bench 1 b:yellow") << QByteArray("1234567") << false << bySerial;
    QTest::newRow("name ends at a blank") << QByteArray("B:red shelf 3") << QByteArray("1") << true << 0x0000FF;
    // A "$" starts a hex value, and the ";" ends it.
    QTest::newRow("hex number") << QByteArray("x B:$FF00;") << QByteArray("1") << true << 0x00FF00;
    QTest::newRow("decimal number") << QByteArray("B:255") << QByteArray("1") << true << 0x0000FF;
    // Only the first "B:" is read, so "blue" wins over "red".
    QTest::newRow("first B: counts") << QByteArray("B:blue B:red") << QByteArray("1") << true << 0xFF0000;
    QTest::newRow("unknown name falls back to serial")
        << QByteArray("B:pink") << QByteArray("1234567") << true << bySerial;
    QTest::newRow("empty name falls back to serial") << QByteArray("B:") << QByteArray("1234567") << true << bySerial;
    QTest::newRow("no B:") << QByteArray("Bench") << QByteArray("1234567") << true << bySerial;
    // The serial is read only up to its zero byte, so "18\0 99" counts as 18.
    QTest::newRow("serial up to the zero byte") << QByteArray()
                                                << QByteArray("18\0"
                                                              "99",
                                                              5)
                                                << true << ColorBySerial(18);
    // Only a positive serial that fits in int32 gives a colour. 0, negative numbers, non-numbers,
    // empty serials and 2147483648 or more give no mark.
    QTest::newRow("serial 0") << QByteArray() << QByteArray("0") << true << -1;
    QTest::newRow("serial negative") << QByteArray() << QByteArray("-17") << true << -1;
    QTest::newRow("serial not a number") << QByteArray() << QByteArray("SN12") << true << -1;
    QTest::newRow("serial empty") << QByteArray() << QByteArray() << true << -1;
    QTest::newRow("serial int32 max") << QByteArray() << QByteArray("2147483647") << true << ColorBySerial(2147483647);
    QTest::newRow("serial too large for int32") << QByteArray() << QByteArray("2147483648") << true << -1;
    QTest::newRow("serial far too large") << QByteArray() << QByteArray("9999999999999") << true << -1;
    QTest::newRow("serial with plus") << QByteArray() << QByteArray("+18") << true << ColorBySerial(18);
    // One leading '+' is accepted, but a second sign makes the serial no number.
    QTest::newRow("serial with plus minus") << QByteArray() << QByteArray("+-18") << true << -1;
}

void TestDiscoveryProtocol::colourMark()
{
    QFETCH(QByteArray, userData);
    QFETCH(QByteArray, serial);
    QFETCH(bool, allow);
    QFETCH(int, colour);
    // Through a whole reply, so that the offsets are those of a unit.
    FakeDiscoveryUnit u;
    u.userData = userData;
    u.serial = serial;
    const ParsedReply r = ParseReply(FakeDiscovery::replyFor(u));
    const auto mark = ColourMark(r.userDataRaw, r.serialRaw, allow);
    // With no mark expected, the failure message shows the colour that came back, in hex.
    // Otherwise value_or(-1) makes a missing mark fail the comparison.
    if (colour < 0)
        QVERIFY2(!mark, qPrintable(QString::number(mark.value_or(0), 16)));
    else
        QCOMPARE(mark.value_or(-1), colour);
}

void TestDiscoveryProtocol::serialNumber_data()
{
    // SerialNumberOf returns the signed int32 value of the serial text, or no value when the text
    // is not a number.
    QTest::addColumn<QString>("serialRaw");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << "1234567" << true << 1234567;
    // Blanks around the digits are ignored.
    QTest::newRow("blanks") << " 42 " << true << 42;
    QTest::newRow("up to the zero") << QString::fromLatin1("18\0"
                                                           "99",
                                                           5)
                                    << true << 18;
    // A negative serial parses here, so the colourMark rows that refuse negative serials show that
    // ColourMark itself drops values below 1.
    QTest::newRow("negative") << "-17" << true << -17;
    QTest::newRow("plus") << "+18" << true << 18;
    QTest::newRow("plus minus") << "+-18" << false << 0;
    QTest::newRow("two plus") << "++18" << false << 0;
    QTest::newRow("not a number") << "SN12" << false << 0;
    // 2147483648 is one above the int32 maximum, so parsing fails instead of wrapping.
    QTest::newRow("too large") << "2147483648" << false << 0;
}

void TestDiscoveryProtocol::serialNumber()
{
    QFETCH(QString, serialRaw);
    QFETCH(bool, ok);
    QFETCH(int, number);
    const auto n = SerialNumberOf(serialRaw);
    QCOMPARE(n.has_value(), ok);
    if (ok)
        QCOMPARE(*n, number);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::hexDump_data()
{
    // Each row gives the bytes, the offset and length of the masked range, and the expected line.
    // An offset of -1 masks nothing.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");
    // The line format is "[ ", each byte as two upper-case hex digits followed by a blank, and
    // then "]".
    QTest::newRow("example") << Hex("04001A") << -1 << 0 << "[ 04 00 1A ]";
    QTest::newRow("empty") << QByteArray() << -1 << 0 << "[ ]";
    QTest::newRow("upper case") << Hex("abcdef") << -1 << 0 << "[ AB CD EF ]";
    // With six MAC bytes the code starts at byte 8, so the last seven bytes become "**".
    QTest::newRow("access code masked")
        << DhcpSwitchDatagram(Hex("001A2B3C4D5E"), true, QStringLiteral("1234567")).bytes << 8 << 7
        << "[ 04 00 1A 2B 3C 4D 5E 01 ** ** ** ** ** ** ** ]";
    QTest::newRow("access code of a datagram without MAC")
        << DhcpSwitchDatagram({}, false, QStringLiteral("1234567")).bytes << 2 << 7 << "[ 04 00 ** ** ** ** ** ** ** ]";
    QTest::newRow("mask from the first byte") << Hex("0102") << 0 << 1 << "[ ** 02 ]";
    // The range is clipped at the end of the data, so only the third byte is masked.
    QTest::newRow("mask past the end") << Hex("010203") << 2 << 7 << "[ 01 02 ** ]";
    // A range that starts at or after the end, or one of zero or negative length, leaves every
    // byte visible.
    QTest::newRow("mask after the end") << Hex("0102") << 2 << 3 << "[ 01 02 ]";
    QTest::newRow("empty mask") << Hex("0102") << 1 << 0 << "[ 01 02 ]";
    QTest::newRow("negative mask length") << Hex("0102") << 0 << -3 << "[ 01 02 ]";
}

void TestDiscoveryProtocol::hexDump()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(QString, line);
    QCOMPARE(HexDumpLine(bytes, offset, length), line);
}

void TestDiscoveryProtocol::logTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Error lines begin with "!". Reply lines are "<UDP ip:port Length:n", with " - Duplicated
    // response" added for a repeat.
    QTest::newRow("listener created") << UdpText::ListenerCreated << "UDP listener Created";
    QTest::newRow("listener terminated") << UdpText::ListenerTerminated << "UDP listener terminated";
    QTest::newRow("listener stopped") << UdpText::ListenerStopped << "UDP listener stopped";
    QTest::newRow("send created") << UdpText::SendCreated << "UDP send created";
    QTest::newRow("send terminated") << UdpText::SendTerminated << "UDP send terminated";
    QTest::newRow("send stopped") << UdpText::SendStopped << "UDP send stopped";
    QTest::newRow("client stopped") << UdpText::ClientStopped << "UDP client stopped";
    QTest::newRow("config stopped") << UdpText::ConfigStopped << "UDP Config Stopped";
    QTest::newRow("bind failed") << UdpText::BindFailed(98) << "!UDP Bind failed with error code 98";
    QTest::newRow("listener started") << UdpText::ListenerStarted(7025) << "UDP listener started at port: 7025";
    QTest::newRow("reply") << UdpText::ReplyLine("192.168.0.151", 7024, 255, false)
                           << "<UDP 192.168.0.151:7024 Length:255";
    QTest::newRow("duplicate") << UdpText::ReplyLine("10.0.0.2", 40000, 5, true)
                               << "<UDP 10.0.0.2:40000 Length:5 - Duplicated response";
    QTest::newRow("client failed") << UdpText::ClientFailed(101) << "!UDP client failed with error code 101";
    QTest::newRow("client started") << UdpText::ClientStarted("255.255.255.255", 0)
                                    << "UDP client started at : 255.255.255.255:0";
    QTest::newRow("config failed") << UdpText::ConfigFailed(22) << "!UDP Config failed with error code 22";
    QTest::newRow("config started") << UdpText::ConfigStarted("192.168.0.20", 7024)
                                    << "UDP Config started at : 192.168.0.20:7024";
    QTest::newRow("client send failed") << UdpText::ClientSendFailed(101)
                                        << "!UDP client send failed with error code 101";
    QTest::newRow("config send failed") << UdpText::ConfigSendFailed(101)
                                        << "!UDP Config send failed with error code 101";
    QTest::newRow("too short") << DiscoveryText::TooShort << " UDP message too short";
}

void TestDiscoveryProtocol::logTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestDiscoveryProtocol::windowTexts()
{
    const quint32 ip = StrToIp(QStringLiteral("192.168.0.20"));
    // Window texts begin with a blank. The static address text puts two blanks before "for:".
    QCOMPARE(DiscoveryText::SearchingOn(ip), QStringLiteral(" Searching on 192.168.0.20"));
    QCOMPARE(DiscoveryText::ResponseFrom(1, ip), QStringLiteral(" Response 1 from: 192.168.0.20"));
    QCOMPARE(DiscoveryText::EnableDhcpOn(QStringLiteral("255.255.255.255")),
             QStringLiteral(" Enable DHCP on: 255.255.255.255"));
    QCOMPARE(DiscoveryText::DisableDhcpOn(QStringLiteral("10.1.1.7")), QStringLiteral(" Disable DHCP on: 10.1.1.7"));
    QCOMPARE(DiscoveryText::StaticIpOn(QStringLiteral("255.255.255.255"), ip),
             QStringLiteral(" Set Static IP on: 255.255.255.255  for: 192.168.0.20"));
    QCOMPARE(DiscoveryText::CellClicked(QStringLiteral("00-1A-2B-3C-4D-5E"), QStringLiteral("Bench")),
             QStringLiteral(" 00-1A-2B-3C-4D-5E Bench"));
    QCOMPARE(DiscoveryText::Caption, QStringLiteral("Search for Devices on Local Network"));
    QCOMPARE(DiscoveryText::ClosingCaption, QStringLiteral("Closing, please wait..."));
    QCOMPARE(DiscoveryText::SearchDone, QStringLiteral("Search Done."));
    QCOMPARE(DiscoveryText::AddressTooShort, QStringLiteral("Error: Address too short - not set!"));
}

// ---------------------------------------------------------------------------
// Search steps
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::searchSteps()
{
    using Search::Step;
    // Step index is tick + 1. Ticks -1 and 0 give Start, tick 1 gives the first request, and 2 to
    // 20 wait. Tick 21 stops the broadcaster, 22 sends the second request, and 23 to 41 wait. Tick
    // 42 stops the broadcaster again, and every tick from 43 on is Finish.
    QList<Step> steps;
    for (int tick = -1; tick <= 45; ++tick)
        steps << Search::StepFor(tick);
    QCOMPARE(steps.at(0), Step::Start);   // -1
    QCOMPARE(steps.at(1), Step::Start);   // 0
    // steps.at(2) is tick 1.
    QCOMPARE(steps.at(2), Step::FirstRequest);
    for (int tick = 2; tick <= 20; ++tick)
        QCOMPARE(Search::StepFor(tick), Step::Wait);
    QCOMPARE(Search::StepFor(21), Step::StopBroadcaster);
    QCOMPARE(Search::StepFor(22), Step::SecondRequest);
    for (int tick = 23; tick <= 41; ++tick)
        QCOMPARE(Search::StepFor(tick), Step::Wait);
    QCOMPARE(Search::StepFor(42), Step::StopBroadcaster);
    QCOMPARE(Search::StepFor(43), Step::Finish);
    QCOMPARE(Search::StepFor(100), Step::Finish);
    QCOMPARE(Search::FinishTick, 43);
}

void TestDiscoveryProtocol::tickAfterReply_data()
{
    // A reply during the first phase (ticks 3 to 22) sets the tick back to 3, and one in the
    // second phase sets it back to 23. For example, a reply at tick 15 gives 3, so 18 more ticks
    // pass before tick 21 stops the broadcaster. Ticks 0 to 2 are left as they are.
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("after");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("15") << 15 << 3;
    QTest::newRow("22: counts for the first phase") << 22 << 3;
    QTest::newRow("23") << 23 << 23;
    QTest::newRow("40") << 40 << 23;
    QTest::newRow("43") << 43 << 23;
}

void TestDiscoveryProtocol::tickAfterReply()
{
    QFETCH(int, tick);
    QFETCH(int, after);
    QCOMPARE(Search::TickAfterReply(tick), after);
}

// ---------------------------------------------------------------------------
// Send-address list and interfaces
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::sendAddressList_data()
{
    // Each row gives the mode, the chosen address, the local address list, the resulting
    // send-address text and the entries parsed from it.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    const int Default = int(InterfaceMode::Default), All = int(InterfaceMode::All), One = int(InterfaceMode::One);
    // In default mode the local list is ignored, and only the limited broadcast address is sent
    // to.
    QTest::newRow("default") << Default << ""
                             << "10.1.1.7,"
                             << "255.255.255.255," << QStringList{"255.255.255.255"};
    QTest::newRow("one interface: broadcast first, then the chosen")
        << One << "192.168.0.20"
        << ""
        << "255.255.255.255,192.168.0.20," << QStringList{"255.255.255.255", "192.168.0.20"};
    QTest::newRow("all interfaces") << All << ""
                                    << "192.168.0.20,10.1.1.7,"
                                    << "192.168.0.20,10.1.1.7," << QStringList{"192.168.0.20", "10.1.1.7"};
    // The list "," alone parses to no entries, so all-interfaces mode sends nothing.
    QTest::newRow("all interfaces, none") << All << ""
                                          << ","
                                          << "," << QStringList{};
    // Parsing stops at the first entry too short to be an address, so "1.2" and anything after it
    // are dropped.
    QTest::newRow("all interfaces, short entry ends the list") << All << ""
                                                               << "10.1.1.7,1.2,"
                                                               << "10.1.1.7,1.2," << QStringList{"10.1.1.7"};
}

void TestDiscoveryProtocol::sendAddressList()
{
    QFETCH(int, mode);
    QFETCH(QString, chosen);
    QFETCH(QString, local);
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    const InterfaceChoice c{InterfaceMode(mode), StrToIp(chosen)};
    QCOMPARE(SendAddressText(c, local), text);
    QCOMPARE(SendAddressEntries(text), entries);
}

void TestDiscoveryProtocol::localIpList_data()
{
    // Each row gives the machine's addresses and the comma-ended text kept from them.
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("text");
    QTest::newRow("two") << QStringList{"192.168.0.20", "10.1.1.7"} << "192.168.0.20,10.1.1.7,";
    // IPv6 addresses are dropped. With no IPv4 address left, the text is a lone ",".
    QTest::newRow("IPv6 dropped") << QStringList{"fe80::1", "192.168.0.20", "::1"} << "192.168.0.20,";
    QTest::newRow("only IPv6") << QStringList{"fe80::1"} << ",";
    QTest::newRow("none") << QStringList{} << ",";
    // Loopback is kept only when it is the sole IPv4 address.
    QTest::newRow("loopback only when nothing else") << QStringList{"127.0.0.1"} << "127.0.0.1,";
    QTest::newRow("loopback dropped beside others") << QStringList{"127.0.0.1", "10.1.1.7"} << "10.1.1.7,";
}

void TestDiscoveryProtocol::localIpList()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, text);
    QCOMPARE(LocalIpListText(BroadcastableAddresses(addresses)), text);
}

void TestDiscoveryProtocol::interfaceList()
{
    // Entries puts the two fixed choices in front of the comma-separated addresses. "," yields one
    // empty third entry.
    QCOMPARE(InterfaceList::Entries(QStringLiteral("192.168.0.20,10.1.1.7,")),
             (QStringList{"Default NIC", "All Network Interfaces", "192.168.0.20", "10.1.1.7"}));
    QCOMPARE(InterfaceList::Entries(QStringLiteral(",")), (QStringList{"Default NIC", "All Network Interfaces", ""}));
    // Index -1 and index 0 both give the default choice, whatever the text.
    QCOMPARE(InterfaceList::ChoiceFor(-1, QStringLiteral("10.9.9.9")), InterfaceChoice{});
    QCOMPARE(InterfaceList::ChoiceFor(0, QStringLiteral("Default NIC")), InterfaceChoice{});
    QCOMPARE(InterfaceList::ChoiceFor(1, QStringLiteral("All Network Interfaces")).mode, InterfaceMode::All);
    using InterfaceList::Selection;
    const QStringList loopbackOnly{"Default NIC", "All Network Interfaces", "127.0.0.1"};
    const QStringList twoAddresses{"Default NIC", "All Network Interfaces", "192.168.0.20", "10.1.1.7"};
    // Each Selection is an index plus an edit text. In both shown cases with two addresses, index
    // 1 (All Network Interfaces) is chosen, whatever was selected before.
    QCOMPARE(InterfaceList::SelectionAfterRebuild(twoAddresses, QStringLiteral("Default NIC")), (Selection{1, {}}));
    QCOMPARE(InterfaceList::SelectionAfterRebuild(twoAddresses, QStringLiteral("10.1.1.7")), (Selection{1, {}}));
    // With only loopback, a previous text found in the list keeps its index, and an empty text
    // gives index 0.
    QCOMPARE(InterfaceList::SelectionAfterRebuild(loopbackOnly, QString()), (Selection{0, {}}));
    QCOMPARE(InterfaceList::SelectionAfterRebuild(loopbackOnly, QStringLiteral("127.0.0.1")), (Selection{2, {}}));
    QCOMPARE(InterfaceList::SelectionAfterRebuild(loopbackOnly, QStringLiteral("All Network Interfaces")),
             (Selection{1, {}}));
    // An address no longer in the list gives index -1, and its text is kept for the edit field.
    QCOMPARE(InterfaceList::SelectionAfterRebuild(loopbackOnly, QStringLiteral("10.9.9.9")),
             (Selection{-1, "10.9.9.9"}));

    // An index past the two fixed choices gives One mode, with the entry's text converted by
    // StrToIp.
    const InterfaceChoice one = InterfaceList::ChoiceFor(3, QStringLiteral("10.1.1.7"));
    QCOMPARE(one.mode, InterfaceMode::One);
    QCOMPARE(IpToStr(one.chosenIp), QStringLiteral("10.1.1.7"));
}

// ---------------------------------------------------------------------------
// Listener steps, without a socket
// ---------------------------------------------------------------------------

void TestDiscoveryProtocol::listenerSteps()
{
    // The recorder stands in for the window. It registers under hDiscovery, so TakeListenerReply
    // sends its notes there.
    DiscoveryNoteRecorder window;
    window.registration.registerReceiver(&window, hDiscovery);
    UdpNetState &st = UdpNet();
    st.UdpVerbose = false;
    st.Replies.StartSearch();

    // A default unit's reply is 200 bytes, as the expected log line shows.
    const QByteArray reply = FakeDiscovery::replyFor(FakeDiscoveryUnit{});
    TakeListenerReply(reply, QStringLiteral("127.0.0.1"), 7024);
    TakeListenerReply(reply, QStringLiteral("127.0.0.1"), 7024);
    TakeListenerReply(QByteArray(), QStringLiteral("10.0.0.9"), 5000);

    const qintptr loopback = qintptr(StrToIp(QStringLiteral("127.0.0.1")));
    // A new reply gives three notes: NEW_REPLY, LOG_LINE and REPLY_FROM. The repeat and the empty
    // datagram give two notes each, LOG_LINE and REPLY_FROM, which makes 3 + 2 + 2 = 7.
    QCOMPARE(window.notes.size(), 7);
    QCOMPARE(window.notes[0].code, int(DN_NEW_REPLY));
    QCOMPARE(window.notes[0].param, Udp::NoParam);
    QCOMPARE(window.notes[1].code, int(DN_LOG_LINE));
    QCOMPARE(window.notes[1].text, QStringLiteral("<UDP 127.0.0.1:7024 Length:200"));
    // The log note's param is the datagram length, while REPLY_FROM carries the sender address as
    // a number.
    QCOMPARE(window.notes[1].param, qintptr(200));
    QCOMPARE(window.notes[2].code, int(DN_REPLY_FROM));
    QCOMPARE(window.notes[2].param, loopback);
    // The repeat: no new reply, its line marked, still a reply from the unit.
    QCOMPARE(window.notes[3].code, int(DN_LOG_LINE));
    QCOMPARE(window.notes[3].text, QStringLiteral("<UDP 127.0.0.1:7024 Length:200 - Duplicated response"));
    QCOMPARE(window.notes[4].code, int(DN_REPLY_FROM));
    // An empty datagram counts as a duplicate.
    QCOMPARE(window.notes[5].text, QStringLiteral("<UDP 10.0.0.9:5000 Length:0 - Duplicated response"));
    QCOMPARE(window.notes[5].param, qintptr(0));
    QCOMPARE(window.notes[6].code, int(DN_REPLY_FROM));
    QCOMPARE(window.notes[6].param, qintptr(StrToIp(QStringLiteral("10.0.0.9"))));
    QCOMPARE(st.Replies.ReplyCount(), 1);
    // UdpLogLine keeps the latest reply line, here the one for the empty datagram.
    QCOMPARE(UdpLogLine, window.notes[5].text);

    // Without a window the reply is stored all the same.
    window.registration.release();
    QCOMPARE(hDiscovery.load(), Handle(0));
    FakeDiscoveryUnit other;
    other.mac = Hex("0A0B0C0D0E0F");
    TakeListenerReply(FakeDiscovery::replyFor(other), QStringLiteral("127.0.0.1"), 7024);
    // The different MAC makes this a new reply, so the count rises to 2 while no further note
    // arrives.
    QCOMPARE(st.Replies.ReplyCount(), 2);
    QCOMPARE(window.notes.size(), 7);
}

void TestDiscoveryProtocol::listenerStepsVerbose()
{
    DiscoveryNoteRecorder window;
    window.registration.registerReceiver(&window, hDiscovery);
    UdpNetState &st = UdpNet();
    st.Replies.StartSearch();
    st.UdpVerbose = true;
    TakeListenerReply(Hex("001A2B3C4D5E01"), QStringLiteral("127.0.0.1"), 7024);
    st.UdpVerbose = false;
    // Verbose mode adds a fourth note, the hex dump of the datagram, after the three notes of a
    // new reply.
    QCOMPARE(window.notes.size(), 4);
    QCOMPARE(window.notes[3].code, int(DN_HEX_DUMP));
    QCOMPARE(window.notes[3].text, QStringLiteral("[ 00 1A 2B 3C 4D 5E 01 ]"));
}

void TestDiscoveryProtocol::editedAddressText_data()
{
    // Columns 1 to 3 are the editable address columns. Text typed there is normalised through
    // StrToIp and IpToStr, while other columns keep the typed text.
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("partial address") << 1 << "192.168.1"
                                     << "192.168.1.0";
    QTest::newRow("mask too large part") << 2 << "255.255.255.256"
                                         << "0.0.0.0";
    // "x" is no number, so that part counts as 0.
    QTest::newRow("gateway malformed") << 3 << "10.x.2.3"
                                       << "10.0.2.3";
    QTest::newRow("empty address") << 1 << ""
                                   << "0.0.0.0";
    QTest::newRow("MAC column unchanged") << 0 << "00-1A"
                                          << "00-1A";
    QTest::newRow("user data unchanged") << 6 << "1.2"
                                         << "1.2";
}

void TestDiscoveryProtocol::editedAddressText()
{
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(DiscoveryGrid::EditedText(col, typed), shown);
    QCOMPARE(DiscoveryGrid::Editable(col), col >= 1 && col <= 3);
}

// QTEST_MAIN creates the application object and runs every private slot of TestDiscoveryProtocol,
// with init called before each one.
QTEST_MAIN(TestDiscoveryProtocol)
#include "tst_discovery_protocol.moc"
