// Fuzz target: what a discovery reply from the network goes through. The
// whole input is one reply (its grid row and colour mark); split at '\n' it
// is the datagrams of one search, fed to the reply table; as text it is an
// address for StrToIp and a serial number. Parameters that are not bytes
// come from the input's end (in.small, in.flag, in.int32).
#include "fuzz_input.h"

#include "core/colours.h"
#include "core/number_text.h"
#include "core/shared_state.h"
#include "core/text_formats.h"
#include "discovery/discovery_rules.h"
#include "discovery/udp_protocol.h"

#include <algorithm>

namespace {

// No control, format or separator character reaches the grid (a
// right-to-left override would reverse the rest of the row).
bool IsShownChar(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

bool IsHexWord(const QString &t)
{
    if (t.size() != 2)
        return false;
    for (QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

void ReplyRow(const FuzzInput &in)
{
    const QByteArray &d = in.bytes;
    const ParsedReply r = ParseReply(d);
    FUZZ_CHECK(r.tooShort == (d.size() < Udp::ShowMinLength));
    if (r.tooShort)
        return;
    // MAC: six upper-case hex pairs joined by '-'.
    const QStringList mac = r.mac.split(u'-');
    FUZZ_CHECK(mac.size() == 6);
    for (const QString &b : mac)
        FUZZ_CHECK(IsHexWord(b));
    // The dotted addresses read back as the reply's bytes.
    FUZZ_CHECK(StrToIp(r.ip) == IpFromBytes(d, 6));
    FUZZ_CHECK(StrToIp(r.mask) == IpFromBytes(d, 10));
    FUZZ_CHECK(StrToIp(r.gateway) == IpFromBytes(d, 14));
    FUZZ_CHECK(r.dhcp == QLatin1String(" YES") || r.dhcp == QLatin1String(" NO") || r.dhcp == QLatin1String(" N/A "));
    // Shown texts are plain: no zero, no control or format characters.
    for (const QString *t : {&r.serial, &r.userData}) {
        for (QChar c : *t)
            FUZZ_CHECK(IsShownChar(c));
        FUZZ_CHECK(PlainOutsideText(*t) == *t);
    }
    FUZZ_CHECK(r.serial.size() <= r.serialRaw.size() && r.userData.size() <= r.userDataRaw.size());
}

void ColourOfReply(const FuzzInput &in)
{
    const ParsedReply r = ParseReply(in.bytes);
    const bool allow = in.flag(0);
    for (const auto &[userData, serial] : {std::pair{r.userDataRaw, r.serialRaw}, std::pair{in.text, in.text}}) {
        const auto mark = ColourMark(userData, serial, allow);
        if (mark)
            FUZZ_CHECK(*mark != clDefault);
        // The colour word is the one at the mark's place in the user data
        // itself (upper-casing may make one character two: "ßB:x").
        const qsizetype markAt = PudMarkerIndex(userData);
        FUZZ_CHECK((markAt >= 0) == userData.toUpper().contains(QLatin1String("B:")));
        if (markAt >= 0) {
            FUZZ_CHECK(userData.mid(markAt, 2).toUpper() == QLatin1String("B:"));
            FUZZ_CHECK(UserDataColour(userData) == UserDataColour(userData.mid(markAt)));
        }
        const auto fromUserData = allow ? UserDataColour(userData) : std::nullopt;
        if (fromUserData) {
            FUZZ_CHECK(mark == fromUserData);
        } else {
            // Otherwise only a serial number above 0 gives a mark.
            const auto n = SerialNumberOf(serial);
            FUZZ_CHECK(mark.has_value() == (n && *n > 0));
            if (mark)
                FUZZ_CHECK(*mark == ColorBySerial(*n));
        }
    }
    // The serial number is the text up to its zero read as ToInt reads it.
    const qsizetype zero = in.text.indexOf(QChar(0));
    FUZZ_CHECK(SerialNumberOf(in.text) == NumberText::ToInt(zero >= 0 ? in.text.left(zero) : in.text));
}

void SearchReplies(const FuzzInput &in)
{
    ReplyTable table;
    // Sometimes start near the end of the table, where slot 251 is reused.
    if (in.flag(1))
        table.SetReplyCountForTest(Udp::MaxReplies - 1 - in.small(2, 3));
    for (const QByteArray &datagram : in.bytes.split('\n')) {
        const int before = table.ReplyCount();
        const ReplyTable::Accepted a = table.Accept(datagram);
        FUZZ_CHECK(a.reportLength == std::min<qsizetype>(datagram.size(), Udp::SlotBytes));
        FUZZ_CHECK(table.LastDatagram() == datagram);
        FUZZ_CHECK(a.duplicate == (a.slot == 0));
        FUZZ_CHECK(table.ReplyCount() >= 0 && table.ReplyCount() <= Udp::MaxReplies);
        if (a.duplicate) {
            FUZZ_CHECK(table.ReplyCount() == std::min(before, Udp::MaxReplies - 1));
        } else {
            FUZZ_CHECK(a.slot >= 1 && a.slot <= Udp::MaxReplies && a.slot == table.ReplyCount());
            FUZZ_CHECK(table.Slot(a.slot) == datagram.left(Udp::SlotBytes));
        }
        // The same datagram again is a duplicate, except in a full table: there
        // slot 251 is left out of the test and takes the datagram once more.
        FUZZ_CHECK(table.IsDuplicateReply(datagram));
        const bool full = table.ReplyCount() == Udp::MaxReplies;
        const ReplyTable::Accepted again = table.Accept(datagram);
        FUZZ_CHECK(again.duplicate || (full && again.slot == Udp::MaxReplies));
    }
}

void Addresses(const FuzzInput &in)
{
    // Any text gives an address whose dotted text reads back as itself.
    const quint32 ip = StrToIp(in.text);
    FUZZ_CHECK(StrToIp(IpToStr(ip)) == ip);
    const quint32 raw = quint32(in.int32(0));
    FUZZ_CHECK(StrToIp(IpToStr(raw)) == raw);
    for (const QString &part : IpToStr(ip).split(u'.'))
        FUZZ_CHECK(NumberText::ToInt(part).value_or(-1) >= 0 && NumberText::ToInt(part).value_or(256) <= 255);
}

void HexDump(const FuzzInput &in)
{
    const QByteArray bytes = in.bytes.left(64);
    const int n = int(bytes.size());
    const int offset = in.small(3, 80) - 8;
    const int length = in.small(4, 80) - 8;
    const QString line = HexDumpLine(bytes, offset, length);
    FUZZ_CHECK(line.startsWith(QLatin1String("[ ")) && line.endsWith(u']'));
    FUZZ_CHECK(line.size() == (n ? 3 * n + 3 : 3));
    const int masked = offset >= 0 ? std::max(0, std::min(n, offset + length) - offset) : 0;
    FUZZ_CHECK(line.count(u'*') == 2 * masked);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    ReplyRow(in);
    ColourOfReply(in);
    SearchReplies(in);
    Addresses(in);
    HexDump(in);
    return 0;
}
