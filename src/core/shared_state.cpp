#include "core/shared_state.h"
#include "core/delay.h"


#include <algorithm>

QMutex SessionLock;
QMutex GraphLock;

std::atomic<Handle> hMain{0};
std::atomic<Handle> hComm{0};
std::atomic<Handle> hGraph{0};
std::atomic<Handle> hDiscovery{0};
std::atomic<Handle> hPlacement{0};


QString IdnText;
QString PudText;
QString SerialText;
std::atomic<std::int32_t> SerialNo{0};
QString InterfacesText;
std::atomic<bool> IsCpModel{false};
std::atomic<bool> IsPscEth{false};
std::atomic<bool> IsP150P300{false};
std::atomic<bool> IsMaster{false};
std::atomic<bool> IsSlave{false};
std::atomic<std::int32_t> MsUnits{0};
std::atomic<std::int32_t> MsId{0};
std::atomic<std::int32_t> MsSlot{0};
std::atomic<std::int32_t> MsError{0};
std::atomic<std::int32_t> DigioSlot{0};
std::atomic<std::int32_t> IsoSlot{0};
std::atomic<double> MaxVolt{0}, MaxAmp{0}, MaxPow{0};
std::atomic<double> NegAmpMax{0}, NegPowMax{0};
std::atomic<double> LimVolt{0}, LimAmp{0}, LimNegAmp{0}, LimPow{0}, LimNegPow{0};
std::atomic<bool> LimVoltOn{false}, LimAmpOn{false}, LimNegAmpOn{false}, LimPowOn{false}, LimNegPowOn{false};
std::atomic<std::int32_t> SinkState{0};
std::atomic<bool> SessionOnline{false};
QString SeqCatalog;
QString SeqName;
std::atomic<std::int32_t> DeviceSeqState{0};
std::atomic<std::int32_t> DeviceSeqStep{0};
std::atomic<std::int32_t> DeviceError{0};

SessionValuesRec SessionValues;
SessionValuesRec SessionWork;
std::atomic<double> PeakPow{0};
std::atomic<double> AbsPow{0};
QString MacroReply;

std::atomic<double> SetpointVolt{0};
std::atomic<double> SetpointAmp{0};
std::atomic<double> SetpointPow{0};
std::atomic<double> SetpointNegAmp{0};
std::atomic<double> SetpointNegPow{0};
std::atomic<bool> OutputWanted{false};
std::atomic<bool> ProgramRunning{false};
std::atomic<bool> ProgramDone{false};
std::atomic<std::int32_t> DioOutWanted{0};
std::atomic<std::int32_t> BlinkMask{0};
std::atomic<std::int32_t> IsoRelays{0};
std::atomic<std::int32_t> SinkSettings{0};
std::atomic<bool> MeasureAutoOff{false};
QString MacroCommand;

std::atomic<std::int32_t> PollInterval{86};
std::atomic<std::int32_t> IdleSleep{10};
std::atomic<std::int32_t> GraphAddEvery{10};
std::atomic<bool> CurrentFilter{false};
std::atomic<double> FilterA{0.03};
std::atomic<double> FilterB{0.97};
std::atomic<bool> DisplayBusy{false};
std::atomic<bool> ShiftHeld{false};

std::int32_t PendingCmd = CMD_POLL;
QString PendingCmdText;
std::int32_t SeqState = 0;
std::int32_t SeqStep = 0;
std::atomic<std::int32_t> RecvTimeout{1000};
std::atomic<std::int32_t> PsuPort{8462};
QString LogBuffer;
std::atomic<bool> WebBusy{false};

std::array<QString, 6> InitString;
std::atomic<bool> ResetOnConnect{false};
std::atomic<bool> StopSequenceAtDisconnect{false};
std::atomic<bool> DisableColorBySN{false};
std::atomic<bool> AllowPudColour{true};
std::atomic<bool> SearchOnShow{false};
std::atomic<bool> Pud2Title{false};
std::atomic<bool> DirForSN{false};
std::atomic<std::int32_t> SaveMeasEvery{0};
QString WebPort;
QString MonospaceFont;
std::atomic<double> DefaultWatt{0}, DefNegWatt{0}, DefNegAmp{0};
std::atomic<bool> OutputCheck{false};
std::atomic<bool> CheckResOn{false}, CheckPowOn{false}, CheckVoltOn{false}, CheckAmpOn{false};
std::atomic<std::int32_t> CheckDelay{0};
std::atomic<double> ResMin{0}, ResMax{0}, PowMin{0}, PowMax{0}, VoltMin{0}, VoltMax{0}, AmpMin{0}, AmpMax{0};
std::atomic<double> CheckSetVolt{0}, CheckSetAmp{0};
std::array<QString, 13> MacroCaptions;
std::array<QString, 13> MacroCommands;

QString WebStatusText;
std::atomic<std::int32_t> WebIndicators{0};
std::atomic<std::int32_t> WebError{0};
std::atomic<std::uint32_t> WebPollTicks{0};
std::atomic<std::int32_t> WebPollLimit{0};

GraphHistoryArray GraphHistory{};
std::int64_t GraphCount = 0;
std::atomic<bool> GraphPaused{false};
std::atomic<bool> GraphDrawing{false};
std::atomic<bool> FixedScale{false}, AdaptiveScale{false};
std::atomic<bool> ShowTimeSpan{false}, ShowVolt{false}, ShowAmp{false}, ShowPow{false}, ShowOhm{false};
QString CursorText;
std::atomic<double> DrawTimeAvg{0};
std::atomic<bool> GraphShown{false};

std::int64_t StatCount = 0;
std::int64_t StatStartTick = 0;
double StatVMax = 0, StatVMin = 0, StatVSum = 0, StatAMax = 0, StatAMin = 0, StatASum = 0;
double StatWMax = 0, StatWMin = 0, StatWSum = 0, StatRMax = 0, StatRMin = 0, StatRSum = 0, StatRLast = 0;
double LogVMax = 0, LogVMin = 0, LogVSum = 0, LogAMax = 0, LogAMin = 0, LogASum = 0;
std::int64_t LogCount = 0;
std::int32_t LogFlags = 0;
bool ClearStatsPending = false;

QString ProgramFile;
TDateTime LogFileTime = 0;

QString ApplicationTitle;
QString TitleText;
bool TitleGiven = false;
bool PositionFixed = false;
std::int32_t PeerLeft = 0;
QString WindowTitle;
bool DarkTheme = false;
bool MainShown = false;
bool StartPicturePending = true;
bool WideLayout = false;
bool SlowChangeActive = false;
bool SinkBoxesUpdating = false;

QString DataDir;
QString ConfigDir;
TDateTime AppStartTime = 0;

SampleBufferArray SampleBuffer{};
std::int32_t SampleIndex = 0;
std::int64_t FlushDeadline = 0;
QString UdpLogLine;

const QString IniFileName = QStringLiteral("UlvoPSUvex.ini");

const char *const UsageText =
    "Command line options: \n"
    " -t  application \"title\"\n"
    " -a  ip \"address\" of device\n"
    " -p  TCP \"port\" of device\n"
    " -c  connect on startup\n"
    " -n  do not autoconnect on startup\n"
    " -l  left position of window\n"
    " -u  upper position of window\n"
    " -f  fast reading mode\n"
    " -d  show PSU Discovery window after start\n"
    " -b  colour of bar for identification, decimal numeric value, $hex or colour name \n"
    "     in *PUD use \"B:yellow\" to use colour stored  in the PSU\n"
    " -s  show PSU Discovery and Start searching for units\n"
    " -v  show file version\n"
    "\n"
    "vardixe.exe -a 192.168.0.151";

QString NoticeText;
Colour ColourVolt = 0x804000;
Colour ColourAmp = 0x000040;
Colour ColourOhm = 0x0080FF;
Colour ColourWatt = 0xFF0080;
Colour ColourEnergy = 0x436343;
Colour ColourTimeText = 0x009080;
std::atomic<Colour> BarColourOption{clDefault};
std::atomic<bool> BarColourGiven{false};
std::atomic<Colour> BarColour{clDefault};
std::atomic<bool> BarColourActive{false};

void GraphHistoryPush(const GraphPoint &p)
{
    QMutexLocker lock(&GraphLock);
    std::move_backward(GraphHistory.begin(), GraphHistory.end() - 1, GraphHistory.end());
    GraphHistory[0] = p;
    ++GraphCount;
}

void GraphHistoryClear()
{
    QMutexLocker lock(&GraphLock);
    GraphHistory.fill(GraphPoint{});
    GraphCount = 0;
}

void InitSharedState()
{
    hMain = 0;
    hComm = 0;
    hPlacement = 0;
    FilterA = 0.03;
    FilterB = 1.0 - FilterA.load();
    CurrentFilter = false;
    AppStartTime = NowDateTime();
    PositionFixed = false;
    TitleGiven = false;
    PeerLeft = 0;
    GraphAddEvery = 10;
}
