// Process-wide state shared by the windows, the session thread and the
// worker threads. Every window and thread meets here; nothing calls another
// window for data.
//
// Rules:
//  * Scalars that more than one thread touches are atomics: each is written
//    and read as a whole, no ordering between two of them is relied on.
//  * SessionLock guards the exchange of SessionValues, the session's working
//    copy (including the program clock), SeqState, MacroCommand and the
//    identity texts (IdnText, PudText, SerialText): assign and copy those
//    texts holding it.
//  * GraphLock guards GraphHistory and GraphCount. Never hold both locks.
//  * Both locks are held briefly: never across I/O, sleeps or synchronised
//    calls.
//  * The mailbox (PendingCmd, PendingCmdText) is touched only on the GUI
//    thread.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <cstdint>

#include "core/message_codes.h"


// ---------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------
using Colour = std::int32_t;     // $BBGGRR
using Handle = quintptr;         // window handle of the message router, 0 = none
using TDateTime = double;        // days since 1899-12-30, fraction = time of day

constexpr Colour clDefault = 0x20000000;
constexpr std::int32_t ErrSentinel = -268000000;
constexpr std::int32_t NotANumberInt = 0xFFFFFFF;   // integer reply field that was not a number

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
struct GraphPoint {
    TDateTime Time = 0;
    double Volt = 0;
    double Amp = 0;
    double Pow = 0;
    double Res = 0;
};

constexpr int GraphHistorySize = 8193;
using GraphHistoryArray = std::array<GraphPoint, GraphHistorySize>;

struct MeasurementSample {
    TDateTime Time = 0;
    std::uint32_t Status = 0;   // register A + register B * 65536
    double Volt = 0;
    double Amp = 0;
};

constexpr int SampleBufferSize = 3601;
using SampleBufferArray = std::array<MeasurementSample, SampleBufferSize>;

// What the session publishes once per poll; also the session's working copy,
// which outlives a single session (energies and the program clock go on).
struct SessionValuesRec {
    double MeasVolt = 0;
    double MeasAmp = 0;
    double AmpFilt = 0;
    std::int32_t StatRegA = 0;
    std::int32_t StatRegB = 0;
    std::int32_t WatchdogLeft = 0;
    std::int32_t DioIn = 0;
    std::int32_t IcoIn = 0;
    std::int32_t DioPattern = 0;
    double WhPos = 0;
    double WhNeg = 0;
    double AhPos = 0;
    double AhNeg = 0;
    std::int32_t RunSeconds = 0;
};

// ---------------------------------------------------------------------------
// Locks
// ---------------------------------------------------------------------------
extern QMutex SessionLock;
extern QMutex GraphLock;

// ---------------------------------------------------------------------------
// Window handles and references
// ---------------------------------------------------------------------------
extern std::atomic<Handle> hMain;
extern std::atomic<Handle> hComm;
extern std::atomic<Handle> hGraph;
extern std::atomic<Handle> hDiscovery;
extern std::atomic<Handle> hPlacement;

// ---------------------------------------------------------------------------
// Identity and capabilities of the connected unit (written by the session
// during set-up, before FE_SESSION_READY; kept after a disconnect)
// ---------------------------------------------------------------------------
extern QString IdnText;          // under SessionLock
extern QString PudText;          // under SessionLock
extern QString SerialText;       // under SessionLock
extern std::atomic<std::int32_t> SerialNo;
extern QString InterfacesText;
extern std::atomic<bool> IsCpModel;
extern std::atomic<bool> IsPscEth;
extern std::atomic<bool> IsP150P300;
extern std::atomic<bool> IsMaster;
extern std::atomic<bool> IsSlave;
extern std::atomic<std::int32_t> MsUnits;
extern std::atomic<std::int32_t> MsId;
extern std::atomic<std::int32_t> MsSlot;
extern std::atomic<std::int32_t> MsError;
extern std::atomic<std::int32_t> DigioSlot;
extern std::atomic<std::int32_t> IsoSlot;
extern std::atomic<double> MaxVolt, MaxAmp, MaxPow;
extern std::atomic<double> NegAmpMax, NegPowMax;
extern std::atomic<double> LimVolt, LimAmp, LimNegAmp, LimPow, LimNegPow;
extern std::atomic<bool> LimVoltOn, LimAmpOn, LimNegAmpOn, LimPowOn, LimNegPowOn;
extern std::atomic<std::int32_t> SinkState;
extern std::atomic<bool> SessionOnline;
extern QString SeqCatalog;       // under SessionLock
extern QString SeqName;          // under SessionLock
extern std::atomic<std::int32_t> DeviceSeqState;   // 0 unknown, 1 stopped, 2 paused, 3 running
extern std::atomic<std::int32_t> DeviceSeqStep;
extern std::atomic<std::int32_t> DeviceError;

// ---------------------------------------------------------------------------
// Values published by the session
// ---------------------------------------------------------------------------
extern SessionValuesRec SessionValues;   // published copy, under SessionLock
extern SessionValuesRec SessionWork;     // the session's working copy, under SessionLock where the GUI touches it
extern std::atomic<double> PeakPow;
extern std::atomic<double> AbsPow;
extern QString MacroReply;               // read only after FE_MACRO_REPLY

// ---------------------------------------------------------------------------
// Set-points and wanted states
// ---------------------------------------------------------------------------
extern std::atomic<double> SetpointVolt;
extern std::atomic<double> SetpointAmp;
extern std::atomic<double> SetpointPow;
extern std::atomic<double> SetpointNegAmp;
extern std::atomic<double> SetpointNegPow;
extern std::atomic<bool> OutputWanted;
extern std::atomic<bool> ProgramRunning;
extern std::atomic<bool> ProgramDone;
extern std::atomic<std::int32_t> DioOutWanted;
extern std::atomic<std::int32_t> BlinkMask;
extern std::atomic<std::int32_t> IsoRelays;
extern std::atomic<std::int32_t> SinkSettings;   // 1 enabled, 2 RSD, 4 interlock, 8 output off
extern std::atomic<bool> MeasureAutoOff;
extern QString MacroCommand;                     // under SessionLock

// ---------------------------------------------------------------------------
// Session timing and session-side switches
// ---------------------------------------------------------------------------
extern std::atomic<std::int32_t> PollInterval;   // ms
extern std::atomic<std::int32_t> IdleSleep;      // ms
extern std::atomic<std::int32_t> GraphAddEvery;  // ms
extern std::atomic<bool> CurrentFilter;
extern std::atomic<double> FilterA;
extern std::atomic<double> FilterB;
extern std::atomic<bool> DisplayBusy;
extern std::atomic<bool> ShiftHeld;

// ---------------------------------------------------------------------------
// Mailbox (GUI thread only) and the communication unit's own shared values
// ---------------------------------------------------------------------------
extern std::int32_t PendingCmd;
extern QString PendingCmdText;
extern std::int32_t SeqState;            // under SessionLock
extern std::int32_t SeqStep;             // under SessionLock
extern std::atomic<std::int32_t> RecvTimeout;   // ms
extern std::atomic<std::int32_t> PsuPort;
extern QString LogBuffer;                // GUI thread only
extern std::atomic<bool> WebBusy;

// ---------------------------------------------------------------------------
// Values backed by the settings file
// ---------------------------------------------------------------------------
extern std::array<QString, 6> InitString;
extern std::atomic<bool> ResetOnConnect;
extern std::atomic<bool> StopSequenceAtDisconnect;
extern std::atomic<bool> DisableColorBySN;
extern std::atomic<bool> AllowPudColour;
extern std::atomic<bool> SearchOnShow;
extern std::atomic<bool> Pud2Title;
extern std::atomic<bool> DirForSN;
extern std::atomic<std::int32_t> SaveMeasEvery;   // s
extern QString WebPort;
extern QString MonospaceFont;
extern std::atomic<double> DefaultWatt, DefNegWatt, DefNegAmp;
extern std::atomic<bool> OutputCheck;
extern std::atomic<bool> CheckResOn, CheckPowOn, CheckVoltOn, CheckAmpOn;
extern std::atomic<std::int32_t> CheckDelay;      // ms
extern std::atomic<double> ResMin, ResMax, PowMin, PowMax, VoltMin, VoltMax, AmpMin, AmpMax;
extern std::atomic<double> CheckSetVolt, CheckSetAmp;
extern std::array<QString, 13> MacroCaptions;     // 1..12 used
extern std::array<QString, 13> MacroCommands;     // 1..12 used

// ---------------------------------------------------------------------------
// Web status
// ---------------------------------------------------------------------------
extern QString WebStatusText;            // read only after FE_WEB_STATUS
extern std::atomic<std::int32_t> WebIndicators;
extern std::atomic<std::int32_t> WebError;
extern std::atomic<std::uint32_t> WebPollTicks;
extern std::atomic<std::int32_t> WebPollLimit;

// ---------------------------------------------------------------------------
// Graph
// ---------------------------------------------------------------------------
extern GraphHistoryArray GraphHistory;   // under GraphLock, index 0 newest
extern std::int64_t GraphCount;          // under GraphLock
extern std::atomic<bool> GraphPaused;
extern std::atomic<bool> GraphDrawing;
extern std::atomic<bool> FixedScale, AdaptiveScale;
extern std::atomic<bool> ShowTimeSpan, ShowVolt, ShowAmp, ShowPow, ShowOhm;
extern QString CursorText;
extern std::atomic<double> DrawTimeAvg;
extern std::atomic<bool> GraphShown;

// Shift a new point into GraphHistory (holding GraphLock) and count it.
void GraphHistoryPush(const GraphPoint &p);
// Clear the history (holding GraphLock).
void GraphHistoryClear();

// ---------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------
extern std::int64_t StatCount;
extern std::int64_t StatStartTick;
extern double StatVMax, StatVMin, StatVSum, StatAMax, StatAMin, StatASum;
extern double StatWMax, StatWMin, StatWSum, StatRMax, StatRMin, StatRSum, StatRLast;
extern double LogVMax, LogVMin, LogVSum, LogAMax, LogAMin, LogASum;
extern std::int64_t LogCount;
extern std::int32_t LogFlags;
extern bool ClearStatsPending;

// ---------------------------------------------------------------------------
// Computer-side program
// ---------------------------------------------------------------------------
extern QString ProgramFile;
extern TDateTime LogFileTime;

// ---------------------------------------------------------------------------
// Window state, options and start-up
// ---------------------------------------------------------------------------
extern QString ApplicationTitle;   // the application's title (not the window captions)
extern QString TitleText;
extern bool TitleGiven;
extern bool PositionFixed;
extern std::int32_t PeerLeft;
extern QString WindowTitle;
extern bool DarkTheme;
extern bool MainShown;
extern bool StartPicturePending;
extern bool WideLayout;
extern bool SlowChangeActive;
extern bool SinkBoxesUpdating;

// ---------------------------------------------------------------------------
// Directories and times
// ---------------------------------------------------------------------------
extern QString DataDir;     // ends with '/'
extern QString ConfigDir;   // ends with '/'
extern TDateTime AppStartTime;

// ---------------------------------------------------------------------------
// Measurement samples and the UDP search
// ---------------------------------------------------------------------------
extern SampleBufferArray SampleBuffer;
extern std::int32_t SampleIndex;
extern std::int64_t FlushDeadline;    // ms tick
extern QString UdpLogLine;

// ---------------------------------------------------------------------------
// Constants and typed constants
// ---------------------------------------------------------------------------
extern const QString IniFileName;     // "UlvoPSUvex.ini"
extern const char *const UsageText;   // the command-line help (536 characters)
extern QString NoticeText;
extern Colour ColourVolt;
extern Colour ColourAmp;
extern Colour ColourOhm;
extern Colour ColourWatt;
extern Colour ColourEnergy;
extern Colour ColourTimeText;
extern std::atomic<Colour> BarColourOption;
extern std::atomic<bool> BarColourGiven;
extern std::atomic<Colour> BarColour;
extern std::atomic<bool> BarColourActive;

// ---------------------------------------------------------------------------
// Initialisation and time helpers
// ---------------------------------------------------------------------------
// Start values of the shared state (run once, before any window exists;
// the directory/timing initialisation of colorsu runs first).
void InitSharedState();
