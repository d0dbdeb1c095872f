// The discovery window's rules that need no widgets: a reply parsed into the
// cells of its grid row, the colour mark of the serial-number cell, the hex
// dump line, the search state machine's steps, the interface mode chosen in
// the interface list, and the status and caption texts.
#pragma once

#include "core/shared_state.h"
#include "discovery/udp_protocol.h"

#include <QString>

#include <optional>

// ---------------------------------------------------------------------------
// A reply as the cells of its grid row
// ---------------------------------------------------------------------------
struct ParsedReply {
    bool tooShort = true;   // fewer than 106 bytes: the row stays empty
    QString mac;            // 00-1A-2B-3C-4D-5E
    QString ip, mask, gateway;
    QString dhcp;   // " YES", " NO" or " N/A "
    // The serial number (20 bytes from offset 18) and the user data (from
    // offset 31, at most 170 bytes) as the unit sent them, zero bytes
    // included; the colour mark is read from these.
    QString serialRaw, userDataRaw;
    // The same as shown (ShownText): up to the first zero byte, without
    // control and format characters. Always plain text.
    QString serial, userData;
};

ParsedReply ParseReply(const QByteArray &datagram);

// Bytes as text (UTF-8, zero bytes kept).
QString ReplyText(const QByteArray &bytes);
// A reply text as the grid shows it: up to the first zero character, the
// other C0 control characters and DEL replaced by blanks, then every other
// control, format or separator character left out (PlainOutsideText).
QString ShownText(const QString &raw);

// ---------------------------------------------------------------------------
// Colour mark of the serial-number cell
// ---------------------------------------------------------------------------

// The serial number of a serial text: the text up to its first zero
// character, read by NumberText::ToInt (a decimal whole number that fits 32
// bits, one leading '+' allowed); none when it is not one.
std::optional<std::int32_t> SerialNumberOf(const QString &serialRaw);

// The colour named after the first "B:" of the user data (upper-cased): the
// characters up to the first that is not '$', a digit or a letter A..Z,
// through ColorByName. None when there is no "B:" or no colour.
std::optional<Colour> UserDataColour(const QString &userDataRaw);

// The mark: the user data's colour when allowed and present, else the
// serial number's colour when the serial number is a number above 0; none
// otherwise (also for a serial number too large for 32 bits).
std::optional<Colour> ColourMark(const QString &userDataRaw, const QString &serialRaw, bool allowPudColour);

// ---------------------------------------------------------------------------
// Hex dump
// ---------------------------------------------------------------------------

// "[ " + two upper-case hex digits and a blank per byte + "]"; the bytes
// secretOffset..secretOffset+secretLength-1 show as "**".
QString HexDumpLine(const QByteArray &bytes, int secretOffset = -1, int secretLength = 0);

// ---------------------------------------------------------------------------
// Search state machine (one step per 100 ms tick)
// ---------------------------------------------------------------------------
namespace Search {

constexpr int FirstRequestTick = 1;
constexpr int FirstStopTick = 21;
constexpr int SecondRequestTick = 22;
constexpr int SecondStopTick = 42;
constexpr int FinishTick = 43;   // also the progress bar's maximum

enum class Step { Start, FirstRequest, Wait, StopBroadcaster, SecondRequest, Finish };

Step StepFor(int tick);
// The tick after a reply from a unit: the current phase starts over
// (above 22 it becomes 23, above 2 it becomes 3, else it stays).
int TickAfterReply(int tick);

}   // namespace Search

// ---------------------------------------------------------------------------
// Interface list
// ---------------------------------------------------------------------------
namespace InterfaceList {

inline const QString DefaultEntry = QStringLiteral("Default NIC");
inline const QString AllEntry = QStringLiteral("All Network Interfaces");
constexpr int MaxTypedLength = 15;

// The entries: the two fixed ones, then every address of the local
// address list text in its order (the empty one after the final ',' dropped).
QStringList Entries(const QString &localIpList);

// The selection after the entries were rebuilt: with more than three
// entries (two or more local addresses) "All Network Interfaces"; otherwise
// the previous text's entry, entry 0 when there was no text, or the text
// kept as typed by hand (index -1).
struct Selection {
    int index = 0;
    QString typedText;
    bool operator==(const Selection &) const = default;
};
Selection SelectionAfterRebuild(const QStringList &entries, const QString &previousText);

// Entry 1 all interfaces; entry 2 or later one interface, the entry's text
// as the chosen address; entry 0 or no entry (index -1: text typed by hand)
// the default mode.
InterfaceChoice ChoiceFor(int index, const QString &entryText);

}   // namespace InterfaceList

// ---------------------------------------------------------------------------
// Texts of the window
// ---------------------------------------------------------------------------
namespace DiscoveryText {

inline const QString Caption = QStringLiteral("Search for Devices on Local Network");
inline const QString ClosingCaption = QStringLiteral("Closing, please wait...");
inline const QString SearchDone = QStringLiteral("Search Done.");
inline const QString TooShort = QStringLiteral(" UDP message too short");
inline const QString AddressTooShort = QStringLiteral("Error: Address too short - not set!");
inline const QString BadAccessCode = QStringLiteral("Error: ConfigAccessCode setting is not seven digits - not sent!");
inline const QString CommandBusy = QStringLiteral(" Please wait: a network set-up command is running...");
inline const QString ConnectCaption = QStringLiteral("&Connect");
inline const QString DisconnectCaption = QStringLiteral("&Disconnect");
inline const QString DefaultPort = QStringLiteral("8462");

QString SearchingOn(quint32 ip);                                // " Searching on " + address
QString ResponseFrom(int count, quint32 ip);                    // " Response " + count + " from: " + address
QString EnableDhcpOn(const QString &entry);                     // " Enable DHCP on: " + entry
QString DisableDhcpOn(const QString &entry);                    // " Disable DHCP on: " + entry
QString StaticIpOn(const QString &entry, quint32 ip);           // " Set Static IP on: " + entry + "  for: " + address
QString CellClicked(const QString &mac, const QString &cell);   // " " + mac + " " + cell

}   // namespace DiscoveryText
