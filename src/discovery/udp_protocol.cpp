/*
 * Turns dotted text, 32-bit numbers and reply bytes into one another, builds the three
 * configuration datagrams, splits the send-address list and formats the workers' log lines. The
 * reply table is fed one datagram at a time through Accept, which keeps it as the last datagram
 * and stores it in the next slot unless IsDuplicateReply finds its case-folded six-byte key among
 * slots 1..count. Because that scan stops at the count, StartSearch setting the count to 0 is
 * enough to hide every earlier reply from a new search. The datagram builders record where the
 * access code sits so hex dumps can mask it.
 */
#include "discovery/udp_protocol.h"

#include "core/number_text.h"

namespace {

// Only ASCII a..z are raised, so "ab12cd" and "AB12CD" give the same key; every other byte stays
// as it is, and a datagram shorter than six bytes gives a shorter key.
QByteArray FoldedKey(const QByteArray &datagram)
{
    QByteArray key = datagram.left(6);
    for (char &c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 0x20);
    return key;
}

// Most significant octet first: 0xC0A8010A is appended as C0 A8 01 0A.
void AppendIp(QByteArray &out, quint32 ip)
{
    out.append(char((ip >> 24) & 0xFF));
    out.append(char((ip >> 16) & 0xFF));
    out.append(char((ip >> 8) & 0xFF));
    out.append(char(ip & 0xFF));
}

}   // namespace

bool IsValidAccessCode(const QString &code)
{
    // QChars are compared by code unit, so only '0'..'9' pass; a space or a non-ASCII digit fails.
    if (code.size() != Udp::AccessCodeLength)
        return false;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Address conversions
// ---------------------------------------------------------------------------

quint32 StrToIp(const QString &text)
{
    QString rest = text;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        QString part;
        // Once no '.' is left, the whole rest is the part and every later pass reads an empty part
        // as 0.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            part = rest.left(dot);
            rest = rest.mid(dot + 1);
        } else {
            part = rest;
            rest.clear();
        }
        const std::int32_t p = NumberText::ToInt(part).value_or(0);
        value = value * 256u + static_cast<quint32>(p);
    }
    return value;
}

QString IpToStr(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((ip >> 24) & 0xFF)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF);
}

QString DottedBytes(const QByteArray &data, int offset)
{
    return IpToStr(IpFromBytes(data, offset));
}

quint32 IpFromBytes(const QByteArray &data, int offset)
{
    quint32 ip = 0;
    for (int i = 0; i < 4; ++i) {
        const int at = offset + i;
        // Indices outside the data read as 0: a 109-byte reply read at offset 107 gives its bytes
        // 107 and 108, then 0, 0.
        const quint32 b = at >= 0 && at < data.size() ? quint8(data.at(at)) : 0u;
        ip = (ip << 8) | b;
    }
    return ip;
}

// ---------------------------------------------------------------------------
// Reply table
// ---------------------------------------------------------------------------

ReplyTable::Accepted ReplyTable::Accept(const QByteArray &datagram)
{
    // Once the count has reached 251 it is set back to 250, so the next distinct reply lands in
    // slot 251 again and slots 252..255 are never filled here; the duplicate scan of this call
    // then stops at slot 250.
    if (m_count > Udp::MaxReplies - 1)
        m_count = Udp::MaxReplies - 1;
    Accepted a;
    // A 300-byte reply is reported as 255 and stored as its first 255 bytes, while the last
    // datagram keeps all 300.
    a.reportLength = int(qMin<qsizetype>(datagram.size(), Udp::SlotBytes));
    // Set before the duplicate test, so duplicates and empty datagrams also become the last
    // datagram.
    m_last = datagram;
    a.duplicate = IsDuplicateReply(datagram);
    if (!a.duplicate) {
        ++m_count;
        // Filling starts at slot 1, so slot n matches grid row n and slot 0 stays empty.
        m_slots[size_t(m_count)] = datagram.left(Udp::SlotBytes);
        a.slot = m_count;
    }
    return a;
}

bool ReplyTable::IsDuplicateReply(const QByteArray &datagram) const
{
    // An empty datagram has no key; treating it as a duplicate keeps it out of the slots and the
    // count.
    if (datagram.isEmpty())
        return true;
    const QByteArray key = FoldedKey(datagram);
    // The SlotCount bound keeps a count above 255, which SetReplyCountForTest allows, from
    // indexing past the array.
    for (int i = 1; i <= m_count && i < Udp::SlotCount; ++i)
        if (FoldedKey(m_slots[size_t(i)]) == key)
            return true;
    return false;
}

const QByteArray &ReplyTable::Slot(int n) const
{
    // A function-local static, so a caller asking for a slot out of range still gets a reference
    // that outlives the call.
    static const QByteArray none;
    if (n < 0 || n >= Udp::SlotCount)
        return none;
    return m_slots[size_t(n)];
}

void ReplyTable::SetSlotForTest(int n, const QByteArray &reply)
{
    // Cut like Accept's copy; an index outside 0..255 is ignored, and the count is not touched.
    if (n >= 0 && n < Udp::SlotCount)
        m_slots[size_t(n)] = reply.left(Udp::SlotBytes);
}

// ---------------------------------------------------------------------------
// Configuration datagrams
// ---------------------------------------------------------------------------

QByteArray MacOfReply(const QByteArray &storedReply)
{
    return storedReply.left(6);
}

ConfigDatagram DhcpSwitchDatagram(const QByteArray &mac, bool on, const QString &accessCode)
{
    ConfigDatagram d;
    d.bytes.append(Udp::CmdDhcpSwitch);
    // A MAC shorter than six bytes yields a shorter datagram here, and the access code then starts
    // earlier.
    d.bytes.append(mac.left(6));
    d.bytes.append(on ? char(0x01) : char(0x00));
    // With a six-byte MAC the code starts at byte 8: command at 0, MAC at 1..6, flag at 7.
    d.secretOffset = int(d.bytes.size());
    const QByteArray code = accessCode.toLatin1();
    d.bytes.append(code);
    // Taken from the converted bytes, so the mask covers exactly what was appended: seven bytes
    // for a code that passes IsValidAccessCode.
    d.secretLength = int(code.size());
    return d;
}

std::optional<ConfigDatagram> StaticAddressDatagram(const QByteArray &mac, quint32 ip, quint32 mask, quint32 gateway)
{
    if (mac.size() < 6)
        return std::nullopt;
    ConfigDatagram d;
    // With a six-byte MAC the datagram is 19 bytes: address at 7, mask at 11, gateway at 15.
    d.bytes.append(Udp::CmdStaticAddress);
    d.bytes.append(mac.left(6));
    AppendIp(d.bytes, ip);
    AppendIp(d.bytes, mask);
    AppendIp(d.bytes, gateway);
    return d;
}

ConfigDatagram CommitDatagram(const QByteArray &mac)
{
    ConfigDatagram d;
    d.bytes.append(Udp::CmdCommit);
    d.bytes.append(mac.left(6));
    return d;
}

// ---------------------------------------------------------------------------
// Send-address list
// ---------------------------------------------------------------------------

QString SendAddressText(const InterfaceChoice &choice, const QString &localIpList)
{
    QString text = choice.mode == InterfaceMode::All ? localIpList : Udp::BroadcastAddress + QLatin1Char(',');
    if (choice.mode == InterfaceMode::One)
        text += IpToStr(choice.chosenIp) + QLatin1Char(',');
    return text;
}

QStringList SendAddressEntries(const QString &listText)
{
    QStringList entries;
    QString rest = listText;
    while (rest.size() > 4) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0) {
            // A list always ends with ','; a text without one is one entry.
            entries << rest;
            break;
        }
        entries << rest.left(comma);
        // Two adjacent commas give an empty entry while the rest is still longer than four
        // characters.
        rest.remove(0, comma + 1);
    }
    return entries;
}

// ---------------------------------------------------------------------------
// Log texts
// ---------------------------------------------------------------------------
namespace UdpText {

QString BindFailed(int error)
{
    // Each failure text in this namespace starts with '!'.
    return QStringLiteral("!UDP Bind failed with error code ") + QString::number(error);
}

QString ListenerStarted(int port)
{
    return QStringLiteral("UDP listener started at port: ") + QString::number(port);
}

QString ReplyLine(const QString &address, int port, int length, bool duplicate)
{
    QString line = QStringLiteral("<UDP ") + address + QLatin1Char(':') + QString::number(port)
                   + QStringLiteral(" Length:") + QString::number(length);
    if (duplicate)
        line += QStringLiteral(" - Duplicated response");
    return line;
}

QString ClientFailed(int error)
{
    return QStringLiteral("!UDP client failed with error code ") + QString::number(error);
}

QString ClientStarted(const QString &entry, int localPort)
{
    return QStringLiteral("UDP client started at : ") + entry + QLatin1Char(':') + QString::number(localPort);
}

QString ConfigFailed(int error)
{
    return QStringLiteral("!UDP Config failed with error code ") + QString::number(error);
}

QString ConfigStarted(const QString &address, int port)
{
    return QStringLiteral("UDP Config started at : ") + address + QLatin1Char(':') + QString::number(port);
}

QString ClientSendFailed(int error)
{
    return QStringLiteral("!UDP client send failed with error code ") + QString::number(error);
}

QString ConfigSendFailed(int error)
{
    return QStringLiteral("!UDP Config send failed with error code ") + QString::number(error);
}

QString NotEnded(const QString &what, int ms)
{
    // NotEnded("UDP listener", 5000) gives "!UDP listener did not end within 5000 ms".
    return QStringLiteral("!") + what + QStringLiteral(" did not end within ") + QString::number(ms)
           + QStringLiteral(" ms");
}

}   // namespace UdpText
