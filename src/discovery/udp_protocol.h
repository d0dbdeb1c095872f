// The wire side of the search for units on the local network, without
// sockets: the request byte, the reply table with its length rules and
// duplicate test, the configuration datagrams, the address conversions, the
// send-address list and the log texts of the UDP workers.
//
// All traffic is UDP over IPv4. Requests and configuration datagrams go to the
// limited broadcast address, port 7024; units answer to port 7025.
#pragma once

#include "core/local_addresses.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

namespace Udp {

constexpr quint16 RequestPort = 7024;   // requests and configuration datagrams
constexpr quint16 ReplyPort = 7025;     // replies of the units
inline const QString BroadcastAddress = QStringLiteral("255.255.255.255");
inline const QString AnyAddress = QStringLiteral("0.0.0.0");

// The one-byte request of the two phases of a search.
constexpr quint8 FirstPhaseRequest = 5;
constexpr quint8 SecondPhaseRequest = 0;

// Reply lengths: shorter replies are stored and counted but not shown; the
// DHCP flag is read from replies of FlagMinLength bytes or more.
constexpr int ShowMinLength = 106;
constexpr int FlagMinLength = 108;
constexpr int FlagOffset = 107;

constexpr int SlotCount = 256;    // slots 0..255, slot 0 never filled
constexpr int SlotBytes = 255;    // a longer reply is stored cut
constexpr int MaxReplies = 251;   // distinct replies of one search

// lParam of a notification that carries no number.
constexpr qintptr NoParam = 65535;

// Configuration commands (first byte of a configuration datagram).
constexpr char CmdStaticAddress = 0x01;
constexpr char CmdCommit = 0x02;
constexpr char CmdDhcpSwitch = 0x04;

// Length of the access code the units expect after the DHCP flag.
constexpr int AccessCodeLength = 7;

}   // namespace Udp

// True for exactly seven ASCII decimal digits.
bool IsValidAccessCode(const QString &code);

// ---------------------------------------------------------------------------
// Address conversions (IPv4 numbers, first octet most significant)
// ---------------------------------------------------------------------------

// Up to four parts split off at '.', each read by NumberText::ToInt (0 when
// empty or not a number: "+5" is 5, "+-5" is none); ((p1*256+p2)*256+p3)*256+p4 in
// unsigned 32-bit arithmetic, without a range check on the parts. Text after
// the fourth part is ignored: "10.1" gives 10.1.0.0, "1.2.3.300" 1.2.4.44.
quint32 StrToIp(const QString &text);

// The four bytes, most significant first, joined by '.'.
QString IpToStr(quint32 ip);
// Bytes offset..offset+3 of data as a dotted address; a missing byte is 0.
QString DottedBytes(const QByteArray &data, int offset);
// The same bytes as an IPv4 number.
quint32 IpFromBytes(const QByteArray &data, int offset);

// ---------------------------------------------------------------------------
// Reply table
// ---------------------------------------------------------------------------

// The replies of the current search: slot n holds the reply shown in grid
// row n of the discovery window. Slots keep their bytes between searches;
// only the count restarts.
class ReplyTable
{
public:
    struct Accepted {
        bool duplicate = false;
        int slot = 0;           // slot of a new distinct reply, 0 for a duplicate
        int reportLength = 0;   // the datagram's length, at most 255
    };

    // One received datagram, as the listener takes it: keeps it as the last
    // datagram, and stores it in the next slot unless it is a duplicate. Once
    // 251 replies are held, each further distinct reply replaces slot 251.
    Accepted Accept(const QByteArray &datagram);

    // The first six bytes (all when fewer) equal, after folding a..z to
    // A..Z, those of one of the slots 1..ReplyCount. An empty datagram is
    // always a duplicate.
    bool IsDuplicateReply(const QByteArray &datagram) const;

    void StartSearch() { m_count = 0; }
    int ReplyCount() const { return m_count; }
    // The stored reply of slot n; empty for a slot out of range.
    const QByteArray &Slot(int n) const;
    const QByteArray &LastDatagram() const { return m_last; }

    // For tests: put a reply into a slot and set the count.
    void SetSlotForTest(int n, const QByteArray &reply);
    void SetReplyCountForTest(int count) { m_count = count; }

private:
    std::array<QByteArray, Udp::SlotCount> m_slots;
    int m_count = 0;
    QByteArray m_last;
};

// ---------------------------------------------------------------------------
// Configuration datagrams
// ---------------------------------------------------------------------------

// A configuration datagram and the place of the access code in it (never
// shown: hex dumps mask those bytes).
struct ConfigDatagram {
    QByteArray bytes;
    int secretOffset = -1;
    int secretLength = 0;
};

// The MAC of a stored reply: its first six bytes, fewer when it is shorter.
QByteArray MacOfReply(const QByteArray &storedReply);

// 0x04, MAC, 0x01 (on) or 0x00 (off), the seven bytes of the access code.
ConfigDatagram DhcpSwitchDatagram(const QByteArray &mac, bool on, const QString &accessCode);
// 0x01, MAC, address, mask, gateway (first octet first). None when the MAC
// has fewer than six bytes (the datagram would be short).
std::optional<ConfigDatagram> StaticAddressDatagram(const QByteArray &mac, quint32 ip, quint32 mask, quint32 gateway);
// 0x02, MAC: makes the unit take the new address.
ConfigDatagram CommitDatagram(const QByteArray &mac);

// ---------------------------------------------------------------------------
// Interface mode and the send-address list
// ---------------------------------------------------------------------------

// Default: broadcast from the address the system chooses. All: from every
// local address. One: from the system's choice and from the chosen address.
enum class InterfaceMode { Default, All, One };

struct InterfaceChoice {
    InterfaceMode mode = InterfaceMode::Default;
    quint32 chosenIp = 0;
    bool operator==(const InterfaceChoice &) const = default;
};

// The list text: all-interfaces mode the local address list, otherwise
// "255.255.255.255,"; one-interface mode appends the chosen address and ",".
QString SendAddressText(const InterfaceChoice &choice, const QString &localIpList);
// The entries of a list text in order: while the rest is longer than four
// characters, the text before the first ',' is the next entry.
QStringList SendAddressEntries(const QString &listText);

// The local address list text (LocalIpListText) and the addresses worth
// broadcasting from (BroadcastableAddresses): core/local_addresses.h.

// ---------------------------------------------------------------------------
// Log texts of the workers
// ---------------------------------------------------------------------------
namespace UdpText {

inline const QString ListenerCreated = QStringLiteral("UDP listener Created");
inline const QString ListenerTerminated = QStringLiteral("UDP listener terminated");
inline const QString ListenerStopped = QStringLiteral("UDP listener stopped");
inline const QString SendCreated = QStringLiteral("UDP send created");
inline const QString SendTerminated = QStringLiteral("UDP send terminated");
inline const QString SendStopped = QStringLiteral("UDP send stopped");
inline const QString ClientStopped = QStringLiteral("UDP client stopped");
inline const QString ConfigStopped = QStringLiteral("UDP Config Stopped");

// "!UDP Bind failed with error code " + error
QString BindFailed(int error);
// "UDP listener started at port: " + port
QString ListenerStarted(int port);
// "<UDP " + address + ":" + port + " Length:" + length, and
// " - Duplicated response" for a duplicate
QString ReplyLine(const QString &address, int port, int length, bool duplicate);
// "!UDP client failed with error code " + error
QString ClientFailed(int error);
// "UDP client started at : " + entry + ":" + local port
QString ClientStarted(const QString &entry, int localPort);
// "!UDP Config failed with error code " + error
QString ConfigFailed(int error);
// "UDP Config started at : " + address + ":" + destination port
QString ConfigStarted(const QString &address, int port);
// A send that failed (the request or configuration datagram did not leave).
QString ClientSendFailed(int error);   // "!UDP client send failed with error code " + error
QString ConfigSendFailed(int error);   // "!UDP Config send failed with error code " + error
// A worker that did not end within the bound of its owner's stop.
QString NotEnded(const QString &what, int ms);

}   // namespace UdpText
