/*
 * Turns a discovery reply datagram into the texts of its grid cells, and derives the serial cell's
 * colour mark from the unit's unaltered serial and user data. It also formats the hex dump with a
 * masked range, maps a tick of the search timer to the step to take, builds the interface list and
 * picks its selection, and assembles the status texts. Each function takes plain values, returns
 * new ones and keeps no state.
 */
#include "discovery/discovery_rules.h"

#include "core/colours.h"
#include "core/number_text.h"
#include "core/text_formats.h"

namespace {

QString MacText(const QByteArray &d)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i) {
        // Six bytes from the start, each as two hex digits joined by '-'; a byte beyond the
        // datagram reads as 0.
        const quint8 b = i < d.size() ? quint8(d.at(i)) : 0;
        parts << ByteToHex(b);
    }
    return parts.join(QLatin1Char('-'));
}

}   // namespace

// ---------------------------------------------------------------------------
// Reply
// ---------------------------------------------------------------------------

QString ReplyText(const QByteArray &bytes)
{
    // Invalid UTF-8 becomes replacement characters, and zero bytes stay as zero characters, which
    // ShownText and SerialNumberOf cut at.
    return QString::fromUtf8(bytes);
}

QString ShownText(const QString &raw)
{
    QString shown = raw;
    // Cutting at the first zero first means nothing the unit sent after its terminator is ever
    // shown.
    const qsizetype zero = shown.indexOf(QChar(0));
    if (zero >= 0)
        shown.truncate(zero);
    // C0 controls and DEL become blanks before PlainOutsideText runs, so a tab or line break keeps
    // words apart instead of joining them.
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    // Nothing the unit sends may reorder or hide what the row shows (a
    // right-to-left override would reverse the rest of the row).
    return PlainOutsideText(shown);
}

ParsedReply ParseReply(const QByteArray &d)
{
    ParsedReply r;
    // A reply below the minimum keeps tooShort set and all texts empty.
    if (d.size() < Udp::ShowMinLength)
        return r;
    r.tooShort = false;
    r.mac = MacText(d);
    // The three addresses follow the MAC at offsets 6, 10 and 14, each read by DottedBytes.
    r.ip = DottedBytes(d, 6);
    r.mask = DottedBytes(d, 10);
    r.gateway = DottedBytes(d, 14);
    // mid stops at the datagram's end, so a short reply simply gives shorter texts.
    r.serialRaw = ReplyText(d.mid(18, 20));
    r.userDataRaw = ReplyText(d.mid(31, 170));
    r.serial = ShownText(r.serialRaw);
    r.userData = ShownText(r.userDataRaw);
    // A reply of exactly the minimum length has no flag byte and shows N/A; the flag counts only
    // when present and equal to 1, and every other case shows NO.
    if (d.size() <= Udp::ShowMinLength)
        r.dhcp = QStringLiteral(" N/A ");
    else if (d.size() >= Udp::FlagMinLength && quint8(d.at(Udp::FlagOffset)) == 1)
        r.dhcp = QStringLiteral(" YES");
    else
        r.dhcp = QStringLiteral(" NO");   // also a reply of exactly 107 bytes
    return r;
}

// ---------------------------------------------------------------------------
// Colour mark
// ---------------------------------------------------------------------------

std::optional<std::int32_t> SerialNumberOf(const QString &serialRaw)
{
    QString text = serialRaw;
    const qsizetype zero = text.indexOf(QChar(0));
    // Cutting at the zero keeps padding after the digits from making the text fail to parse.
    if (zero >= 0)
        text.truncate(zero);
    return NumberText::ToInt(text);   // none: not a number, or out of the 32-bit range
}

std::optional<Colour> UserDataColour(const QString &userDataRaw)
{
    bool hasMarker = false;
    const QString name = PudColourWord(userDataRaw, &hasMarker);
    // Without the marker the user data names no colour; ColorByName answers an unknown name with
    // clDefault, which also means none.
    if (!hasMarker)
        return std::nullopt;
    const Colour c = ColorByName(name);
    if (c == clDefault)
        return std::nullopt;
    return c;
}

std::optional<Colour> ColourMark(const QString &userDataRaw, const QString &serialRaw, bool allowPudColour)
{
    // The user data's colour wins when allowed; otherwise, or when it names none, the serial
    // number decides, and a serial of 0 or below gives no mark.
    if (allowPudColour)
        if (const auto c = UserDataColour(userDataRaw))
            return c;
    const auto n = SerialNumberOf(serialRaw);
    if (n && *n > 0)
        return ColorBySerial(*n);
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Hex dump
// ---------------------------------------------------------------------------

QString HexDumpLine(const QByteArray &bytes, int secretOffset, int secretLength)
{
    // An empty datagram still gives the brackets, with one blank between them.
    if (bytes.isEmpty())
        return QStringLiteral("[ ]");
    // "AB CD EF": byte i at 3 * i.
    QByteArray hex = bytes.toHex(' ').toUpper();
    if (secretOffset >= 0) {
        // A negative offset masks nothing, and the masked range is clipped to the bytes present.
        // For example, offset 4 and length 7 over 8 bytes mask bytes 4 to 7, writing '*' at
        // positions 12 and 13 through 21 and 22.
        const qint64 end = qMin<qint64>(qint64(secretOffset) + secretLength, bytes.size());
        for (qint64 i = secretOffset; i < end; ++i) {
            hex[3 * i] = '*';
            hex[3 * i + 1] = '*';
        }
    }
    // toHex(' ') puts no blank after the last byte, so the brackets add one blank on each side.
    return QStringLiteral("[ ") + QString::fromLatin1(hex) + QStringLiteral(" ]");
}

// ---------------------------------------------------------------------------
// Search state machine
// ---------------------------------------------------------------------------
namespace Search {

Step StepFor(int tick)
{
    // Tick 0 or below starts, 1 sends the first request, 21 and 42 stop the broadcaster, 22 sends
    // the second request, and 43 or more finishes; any other tick waits.
    if (tick <= 0)
        return Step::Start;
    if (tick == FirstRequestTick)
        return Step::FirstRequest;
    if (tick == FirstStopTick || tick == SecondStopTick)
        return Step::StopBroadcaster;
    if (tick == SecondRequestTick)
        return Step::SecondRequest;
    if (tick >= FinishTick)
        return Step::Finish;
    return Step::Wait;
}

int TickAfterReply(int tick)
{
    // A reply during the second phase restarts it at 23, one past the second request, and a reply
    // later in the first phase goes back to 3. For example, a reply at tick 30 gives 23, so the
    // stop at 42 comes 19 ticks later; ticks up to 2 stay as they are.
    if (tick > SecondRequestTick)
        return SecondRequestTick + 1;
    if (tick > 2)
        return 3;
    return tick;
}

}   // namespace Search

// ---------------------------------------------------------------------------
// Interface list
// ---------------------------------------------------------------------------
namespace InterfaceList {

QStringList Entries(const QString &localIpList)
{
    // The two fixed entries always come first, so index 0 is the default and 1 is all interfaces.
    QStringList entries{DefaultEntry, AllEntry};
    QStringList addresses = localIpList.split(QLatin1Char(','));
    // Only the empty piece after a final ',' is dropped; an empty list text therefore adds no
    // entry, while empty pieces between commas stay.
    if (!addresses.isEmpty() && addresses.last().isEmpty())
        addresses.removeLast();
    entries << addresses;
    return entries;
}

Selection SelectionAfterRebuild(const QStringList &entries, const QString &previousText)
{
    // More than three entries means two or more local addresses, and then all interfaces is
    // selected whatever was chosen before.
    if (entries.size() > 3)
        return {1, {}};
    const int found = int(entries.indexOf(previousText));
    if (found >= 0)
        return {found, {}};
    if (previousText.isEmpty())
        return {0, {}};
    // A text that matches no entry is kept as typed, with index -1.
    return {-1, previousText};
}

InterfaceChoice ChoiceFor(int index, const QString &entryText)
{
    InterfaceChoice c;
    // Index 0 and -1 return the choice as default-constructed; only a single interface parses its
    // entry's text as the chosen address.
    if (index == 1) {
        c.mode = InterfaceMode::All;
    } else if (index >= 2) {
        c.mode = InterfaceMode::One;
        c.chosenIp = StrToIp(entryText);
    }
    return c;
}

}   // namespace InterfaceList

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------
namespace DiscoveryText {

QString SearchingOn(quint32 ip)
{
    return QStringLiteral(" Searching on ") + IpToStr(ip);
}

QString ResponseFrom(int count, quint32 ip)
{
    return QStringLiteral(" Response ") + QString::number(count) + QStringLiteral(" from: ") + IpToStr(ip);
}

QString EnableDhcpOn(const QString &entry)
{
    return QStringLiteral(" Enable DHCP on: ") + entry;
}

QString DisableDhcpOn(const QString &entry)
{
    return QStringLiteral(" Disable DHCP on: ") + entry;
}

QString StaticIpOn(const QString &entry, quint32 ip)
{
    return QStringLiteral(" Set Static IP on: ") + entry + QStringLiteral("  for: ") + IpToStr(ip);
}

QString CellClicked(const QString &mac, const QString &cell)
{
    // The MAC belongs to the clicked row, so a click on the MAC column shows it twice.
    return QLatin1Char(' ') + mac + QLatin1Char(' ') + cell;
}

}   // namespace DiscoveryText
