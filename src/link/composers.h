// SCPI lines that the communication window composes for the unit.
//
// Pure functions of the values they are given: no shared state, no window.
// Numbers are written with "." whatever the locale; voltages and currents
// with three decimals, powers rounded to a whole number (halves to even).
#pragma once

#include <QString>
#include <QUrl>

class QDateTime;
#include <cstdint>

namespace Composers {

// Which family the connected unit belongs to (from its identification).
struct UnitModel {
    bool cp = false;         // "-CP-" unit: power and sink set-points
    bool pscEth = false;     // "PSC-ETH" unit
    bool p150p300 = false;   // PSC-ETH P150 or P300: output switched by zero set-points
};

// The watchdog refresh every set-point line starts with.
inline constexpr char WatchdogRefresh[] = "SYST:COM:WAT SET,5000";

// Voltage or current: three decimals with a point ("12.346", "-1.500").
QString FormatSetpoint(double value);
// Power: rounded to a whole number, halves to even, no decimal point.
QString FormatPower(double value);

// Set-points (and the output state where the unit has an output command).
QString SetpointsLine(const UnitModel &model, double volt, double amp, double pow, bool outputWanted);
// Sink set-points of a "-CP-" unit.
QString NegativeSetpointsLine(double negAmp, double negPow, bool outputWanted);
// Digital outputs: "UOUT n" on PSC-ETH units, the DIGIO card's command elsewhere.
QString DigitalOutputsLine(bool pscEth, int digioSlot, std::int32_t outputs);
// All four isolated relays of the card in isoSlot, bits 0..3 = relays 1..4.
QString IsoRelaysLine(int isoSlot, std::int32_t relays);
// Sink options: 1 enable (not on "-CP-" units), 2 RSD, 4 interlock, 8 output off.
QString PowerSinkLine(bool cp, std::int32_t sinkSettings);
// Selects the stored program by name.
QString SelectProgramLine(const QString &seqName);
// Output on or off.
QString OutputStateLine(bool outputWanted);
// Immediate trigger of the stored program.
inline constexpr char TriggerLine[] = "trig:imm";

// A dotted IPv4 address of four decimal numbers 0..255 in its plain form:
// leading zeros are read as decimal, not octal ("192.168.0.075" gives
// "192.168.0.75"). Empty for anything else.
QString DottedDecimalAddress(const QString &text);

// The unit's own web page: scheme "http" and the host, nothing else. The
// host (blanks around it ignored) must be a dotted decimal IPv4 address
// (opened in its plain form) or a host name (labels of letters, digits and
// '-') that no parser could read as an address ("0x7f000001", "127.1");
// anything else gives an invalid (empty) URL.
bool IsValidHost(const QString &hostText);
QUrl WebPageUrl(const QString &hostText);

// --- Texts of the communication window's edits and log

// Graph-point spacing typed into its edit: the characters up to the first one
// that the integer key filter rejects form the number (8 when they are no
// valid 32-bit integer); below 5 gives 5.
int GraphSpacingFromText(const QString &text);
// A limit of the output check: the text as a number with "." (0 when it is
// not a finite number).
double LimitFromText(const QString &text);
// The TCP port: the text as a decimal integer, 8462 when it is not one.
int PortFromText(const QString &text);
// The host as the session gets it: every "," becomes ".".
QString HostFromText(const QString &text);
// Time stamp of a log entry: "yymmdd-hhnnss ".
QString LogTimeStamp(const QDateTime &when);

}   // namespace Composers
