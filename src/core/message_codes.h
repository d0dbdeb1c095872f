// Window messages and their codes, and the request codes of the session's
// mailbox. A message carries a code (wParam) and a number (lParam); any other
// payload travels in the shared state.
#pragma once

// ---------------------------------------------------------------------------
// Window messages and their codes
// ---------------------------------------------------------------------------
// Every message goes through Router (core/router.h): a post is queued for the
// GUI thread (and dropped when the receiver has gone), a send is a direct
// call and is made on the GUI thread only. Codes that name no lParam carry 0
// (or a number nobody reads).
constexpr int WM_USER_BASE = 1024;
// To the discovery window (hDiscovery): TDiscoveryF::WMDiscovery, a DN_* code.
constexpr int WM_DISCOVERY = WM_USER_BASE + 3;   // 1027
// To the main window (hMain; Router::postFront/sendFront):
// TPsuFrontpF::WMFrontEvent, an FE_* code.
constexpr int WM_FRONT_EVENT = WM_USER_BASE + 5;   // 1029
// To the communication window (hComm; Router::postComm/sendComm):
// Tpsucomf::WMCommCommand, a CC_* code.
constexpr int WM_COMM_COMMAND = WM_USER_BASE + 7;   // 1031
// To the placement window (hPlacement): TWUlvoMsg::WMPlacement; wParam
// unused, lParam the asking main window's handle, answered with
// FE_PEER_POSITION. Nothing in the program sends it (between instances the
// same request travels over the local socket); within one process it may be.
constexpr int WM_PLACEMENT = WM_USER_BASE + 9;   // 1033
// To the graph window (hGraph): TNgrafF::WMGraph, a GR_* code.
constexpr int WM_GRAPH = WM_USER_BASE + 11;   // 1035

// Front events (WM_FRONT_EVENT, to the main window). Each says who sends it,
// what lParam holds and what the main window reads and does.
enum FrontEvent : int {
    // Session thread (Poll), at most every 190 ms after a poll whose interval
    // was above 1 ms; lParam the poll's cycle time in ms. Read:
    // Published.SessionValues under SessionLock. The displays with their
    // texts (FrontDisplays::UpdateDisplays(true, ...)), then the program's
    // tick while Wanted.ProgramRunning.
    FE_MEASUREMENT = 0,
    // Communication window (connectbClick, after starting the session
    // thread); lParam 2, unused. The connect item becomes "&Disconnect!" (Tag
    // 1), the Control menu is enabled.
    FE_CONNECTED = 1,
    // Communication window (disconnectbClick); lParam 2, unused. The connect
    // item becomes "&Connect!" (Tag 2); the measurement file is flushed.
    FE_DISCONNECTED = 2,
    // Session thread (ReceiveReply): lParam 1 when a receive timed out, 0 on
    // the first good reply after one. timerinf shows "TCP Error" or
    // "Connected".
    FE_RECV_TIMEOUT = 4,
    // Main window (FrontManual: ExpectOutputFromUnit while automatic
    // measuring is off, AfterPoll once the unit's output state is known;
    // lParam 5) and itself: lParam counts down through repeated posts; at 0
    // it sends CC_SEND_NEG_SETPOINTS (the sink set-points).
    FE_NEG_COUNTDOWN = 9,
    // Discovery window (its Connect button; its close while busy); no lParam.
    // Raises and activates the main window.
    FE_ACTIVATE = 40,
    // Discovery window (FormCloseQuery while a search or a command runs); no
    // lParam. FrontDiscovery::HideDiscoveryWindow.
    FE_HIDE_DISCOVERY = 41,
    // Main window (FormShow, first showing); no lParam. Starts HlavnyCasovac.
    FE_START_TIMER = 45,
    // Discovery window (its Connect button, after the chosen address went
    // into the communication window through its hook); no lParam.
    // connectmiClick.
    FE_TOGGLE_CONNECTION = 50,
    // Main window (FrontCapabilities::ApplyDeviceCapabilities when the graph
    // window is hidden); no lParam. Shows the graph window, erases the start
    // picture, sets Graph.GraphShown.
    FE_SHOW_GRAPH = 80,
    // Main window (FrontSettings::LoadSettings when WideWindow is set); no
    // lParam. wideMNClick.
    FE_WIDE_LAYOUT = 82,
    // Main window (FrontDisplays::UpdateDisplays when Stats.ClearStatsPending,
    // set as the output goes on with OnOutpuClearStatMN ticked); no lParam.
    // FrontDisplays::clearstatmnClick, which sends CC_RESET_ENERGY.
    FE_CLEAR_STATISTICS = 83,
    // Session thread (end of the set-up; also for a slave unit before it
    // ends); lParam 0. Read: the Unit record (identity, model, limits,
    // cards, Unit.IsSlave). FrontCapabilities::ApplyDeviceCapabilities.
    FE_SESSION_READY = 101,
    // Session thread (Poll, after every poll unless Session.DisplayBusy);
    // lParam the cycle time in ms (unused: the displays keep the one of the
    // last FE_MEASUREMENT). Read: Published.SessionValues under SessionLock.
    // Bars, colours and statistics (FrontDisplays::UpdateDisplays(false,
    // ...)); the slow change's next set-points while Windows.SlowChangeActive.
    FE_POLL_DONE = 102,
    // Session thread (CheckPsuError, after every checked command); lParam the
    // code of the unit's "syst:err?" reply, 0 for none. Stored in
    // Unit.DeviceError.
    FE_DEVICE_ERROR = 103,
    // Session thread (EndSequence; run() after a failure in the set-up);
    // lParam 0. The windows' captions go back to their start texts, the
    // output indicator to off.
    FE_SESSION_ENDED = 105,
    // Session thread (ReadProgramInfo at the set-up; DoSequencer after an
    // action); lParam the state read back (0 unknown, 1 STOP, 2 PAUSE, 3 RUN),
    // also in Unit.DeviceSeqState. FrontDevicePrograms::UpdateSequencerButtons.
    FE_SEQ_STATE = 110,
    // Session thread (a state reply that names a step); lParam the step (also
    // Comm.SeqStep). Stored in Unit.DeviceSeqStep; Run's hint shows it.
    FE_SEQ_STEP = 111,
    // Session thread (ReadProgramInfo); lParam 0. Read: Unit.SeqCatalog and
    // Unit.SeqName under SessionLock. FrontDevicePrograms::ShowSequencerCatalog.
    FE_SEQ_CATALOG = 112,
    // Graph window (GrafIM frozen by a click); no lParam. freezel shows
    // "Graph Paused!".
    FE_GRAPH_PAUSED = 120,
    // Session thread (DoOutputCheck, at its start); lParam 0. freezel shows
    // "Checking Output...", the output panel turns orange.
    FE_OUTPUT_CHECKING = 121,
    // Session thread (DoOutputCheck, every checked value within its bounds);
    // lParam 0. freezel shows "Output OK"; answered with CC_OUTPUT_OK_ACK.
    FE_OUTPUT_OK = 122,
    // Session thread (DoOutputCheck, a value out of its bounds); lParam 0.
    // freezel shows "Output LIMIT!", the output goes off, the computer-side
    // program stops (Wanted.ProgramRunning).
    FE_OUTPUT_LIMIT = 123,
    // Graph window (GrafIM running again) and the end of the label chain
    // below; no lParam. Hides freezel.
    FE_FREEZE_LABEL_OFF = 124,
    // The label chain, 125 .. 129, started by the communication window with
    // FE_LABEL_CHAIN_LAST (its answer to CC_OUTPUT_OK_ACK); lParam 0. Each
    // step repaints the main window, sleeps 70 ms and posts the code one
    // below, down to FE_FREEZE_LABEL_OFF: "Output OK" stays in sight a while.
    FE_LABEL_CHAIN = 125,   // 125 .. 129
    FE_LABEL_CHAIN_LAST = 129,
    // Communication window (the web status reader's result, on the GUI
    // thread); lParam 0. Read: Web.WebStatusText, Web.WebIndicators,
    // Web.WebError. FrontMainTimer::WebStatusArrived, then psuwebinfl.
    FE_WEB_STATUS = 310,
    // Discovery window (FormShow when a search on show was asked for) and the
    // main window (connectmiClick with no address while SearchOnShow is
    // off); no lParam. FrontDiscovery::DiscoverySearch.
    FE_DISCOVERY_SEARCH = 400,
    // Start-up (the -d and -s options); no lParam. SearchPSuMNClick.
    FE_OPEN_DISCOVERY = 401,
    // Graph window (the cursor's read-out changed); no lParam. Read:
    // Graph.CursorText, shown in the status bar.
    FE_CURSOR_TEXT = 501,
    // Session thread (DoMacro, a macro that asks); lParam 1, unused. Read:
    // Published.MacroReply under SessionLock. FrontMacros::ShowMacroReply.
    FE_MACRO_REPLY = 502,
    // Session thread (DoMacro, a macro without a query); lParam 1, unused.
    // FrontMacros::ShowMacroDone.
    FE_MACRO_DONE = 503,
    // Session thread (Poll, after pushing a point into the graph's history,
    // unless Graph.GraphDrawing); lParam 0. Read: the history under GraphLock
    // (through the graph window). FrontGraphControls::GraphUpdate unless
    // "autostop" is ticked and Published.PeakPow is at most 5 W.
    FE_GRAPH_SAMPLE = 600,
    // Placement window (another instance's answer, or WM_PLACEMENT within
    // the process); lParam that instance's main window's left edge. Kept in
    // Windows.PeerLeft when further right; the main window moves beside it
    // unless Windows.PositionFixed.
    FE_PEER_POSITION = 1024,
    // Placement window (FormCreate, unless the position is fixed); lParam 0.
    // The main window ignores it.
    FE_PLACEMENT_ACK = 1026,   // posted by the placement window; no handler
    // Session thread (Poll, when neither the voltage nor the current reply
    // could be read), the main window (connectmiClick; UpdateDisplays when
    // the locale's decimal point is not "."); lParam 0. ForceDecimalPoint and
    // a status bar note.
    FE_DECIMAL_SEPARATOR = 4096,
    // Main window (aboutmnClick); no lParam. FrontMainTimer::ShowAbout.
    FE_SHOW_ABOUT = 4099,
    // Main window (FrontManual::OutputToggled while automatic measuring is
    // off: lParam 10) and the communication window (SendSetpoints while it
    // is off: lParam 1), then itself: lParam counts down through repeated
    // posts; at 0 one poll is asked for with CC_MEASURE.
    FE_MEASURE_AFTER_OUTPUT = 8192,
};

// Communication commands (WM_COMM_COMMAND, to the communication window).
// Each says who sends it, what lParam holds and what is read or queued for the
// session.
enum CommCommand : int {
    // Main window (singlemeasuremnClick; FE_MEASURE_AFTER_OUTPUT at 0); no
    // lParam. Queues one poll (CMD_POLL).
    CC_MEASURE = 0,
    // Start-up (the connect rule) and the main window (connectmiClick while
    // disconnected); no lParam. connectbClick.
    CC_CONNECT = 1,
    // Start-up and connectmiClick, around CC_CONNECT; no lParam. Unticks
    // logingmi (setting it from code queues nothing).
    CC_DETAIL_LOG_OFF = 2,
    // The main window (connectmiClick, a refused slave unit, the program's
    // end) with lParam 0, and a session that gives up (PostDisconnect, once)
    // with its sessionId(): that one is ignored unless it names the current
    // session. disconnectbClick.
    CC_DISCONNECT = 3,
    // Start-up (-f) and the main window (LoadSettings with fast mode
    // ticked); no lParam. Ticks fastmodecb (no handler) and sets
    // Session.PollInterval 7 ms, Session.IdleSleep 4 ms.
    CC_FAST_MODE_ON = 5,
    // Main window (FrontMacros, a macro button while connected); no lParam.
    // The session reads Wanted.MacroCommand (under SessionLock). Queues
    // CMD_MACRO.
    CC_MACRO = 30,
    // Main window (timerinfClick); no lParam. fastmodecbClick.
    CC_FAST_MODE_TOGGLE = 40,
    // Main window (the program engine's host, resetClock); no lParam.
    // Published.SessionWork.RunSeconds := 0 under SessionLock.
    CC_CLOCK_RESET = 50,
    // Main window (the program engine's host, setClock); lParam the seconds.
    // Published.SessionWork.RunSeconds := lParam under SessionLock.
    CC_CLOCK_SET = 51,
    // Main window (FrontManual: set-point entries, bars, output) and the
    // session thread (an output check passed while no program runs: lParam 0,
    // unused). Reads Wanted.SetpointVolt, SetpointAmp, SetpointPow,
    // OutputWanted; queues the set-point line while Unit.SessionOnline
    // (SendSetpoints), then FE_MEASURE_AFTER_OUTPUT while automatic measuring
    // is off.
    CC_SEND_SETPOINTS = 101,
    // Main window (FrontIO, a digital output ticked); no lParam. Reads
    // Wanted.DioOutWanted (SendDigitalOutputs).
    CC_SEND_DIGITAL_OUTPUTS = 102,
    // Main window (the program engine's host, resendAfterDelay, after 200 ms);
    // no lParam. Queues the line still in the mailbox (Mailbox.PendingCmdText)
    // again as CMD_SEND_CHECKED.
    CC_RESEND = 103,
    // Main window (FrontIO, an isolated relay ticked); no lParam. Reads
    // Wanted.IsoRelays (SendIsoRelays).
    CC_SEND_RELAYS = 104,
    // Main window (FrontIO, the power sink's settings); no lParam. Reads
    // Wanted.SinkSettings (SendPowerSinkSettings).
    CC_SEND_SINK = 105,
    // Main window (FrontDevicePrograms, a program chosen in SeqCB); lParam 1
    // (any other value queues nothing). Reads Unit.SeqName under SessionLock
    // (SelectProgram).
    CC_SELECT_SEQUENCE = 107,
    // Main window (FrontDevicePrograms, Run/Pause/Stop); lParam the action (1
    // stop, 2 pause, 3 run, 4 continue), kept in Comm.SeqState for the
    // session. Queues CMD_SEQUENCER (SetSequenceState); the session answers
    // with FE_SEQ_STATE.
    CC_SEQUENCER = 108,
    // Main window (FrontManual, the output switched while the unit runs its
    // own program) and the session thread (an output check passed while one
    // runs: lParam 0, unused). Reads Wanted.OutputWanted; queues the output
    // line.
    CC_OUTPUT_STATE = 109,
    // Main window (FrontManual: sink entries and bars; FE_NEG_COUNTDOWN at 0;
    // the program engine's host); no lParam. Reads Wanted.SetpointNegAmp,
    // SetpointNegPow, OutputWanted; queues the sink line while
    // Unit.SessionOnline on a CP unit (SendNegativeSetpoints).
    CC_SEND_NEG_SETPOINTS = 110,
    // Main window (FrontDevicePrograms, the trigger button); lParam 1,
    // unused. Queues the trigger line.
    CC_TRIGGER = 111,
    // Main window (FrontManual, output on with "Check Connection" ticked; the
    // program engine's host); no lParam. Queues CMD_OUTPUT_CHECK; the session
    // answers with FE_OUTPUT_CHECKING and FE_OUTPUT_OK or FE_OUTPUT_LIMIT.
    CC_OUTPUT_CHECK = 120,
    // Main window (FrontDisplays::clearstatmnClick); no lParam. Queues
    // CMD_RESET_ENERGY.
    CC_RESET_ENERGY = 121,
    // Session thread (set-up of a CP unit); lParam 1, unused. Enables
    // readdatemn and setdatemn.
    CC_ENABLE_CLOCK_ITEMS = 124,
    // Communication window (readdatemn) and the session thread (DoSetClock,
    // after setting the clock); lParam 1, unused. Queues CMD_READ_CLOCK.
    CC_READ_CLOCK = 125,
    // Communication window (setdatemn); lParam 1, unused. Queues
    // CMD_SET_CLOCK.
    CC_SET_CLOCK = 126,
    // Main window (its FE_OUTPUT_OK); no lParam. Starts the label chain
    // (FE_LABEL_CHAIN_LAST).
    CC_OUTPUT_OK_ACK = 130,
    // Session thread's Log, inside its call synchronised with the GUI thread
    // (SyncLogStatus), so a send; no lParam. Read: Comm.LogBuffer, added to
    // the log and emptied.
    CC_FLUSH_LOG = 201,
    // Main window (FrontMainTimer when the web status is due;
    // FrontDisplays, clicks on psuwebinfl); no lParam. StartWebStatus: one
    // request to the address edit's host at Settings.WebPort; its result
    // comes back as FE_WEB_STATUS.
    CC_WEB_STATUS = 310,
};

// Discovery notifications (WM_DISCOVERY, to the discovery window)
enum DiscoveryNote : int {
    // Main window (FrontDiscovery::PostConnectState, from the main timer);
    // lParam connectmi's Tag (1 connected, 2 not). SetConnectCaption.
    DN_CONNECT_STATE = 40,
    // UDP workers (UdpNotify::Log, synchronised with the GUI thread) and the
    // listener's replies: a send; lParam a number for the log (the reply's
    // length) or Udp::NoParam. Read: UdpLogLine, added to the log.
    DN_LOG_LINE = 210,
    // Listener thread (TakeListenerReply, synchronised): a send; lParam the
    // sender's IPv4 address as a number. The status bar's " Response ...".
    DN_REPLY_FROM = 211,
    // Broadcaster thread, at its end: a post; lParam Udp::NoParam. Stops the
    // broadcaster.
    DN_BROADCAST_DONE = 212,
    // Listener thread (TakeListenerReply, a reply not seen in this search): a
    // send; lParam Udp::NoParam. Read: the reply table (UdpNet().Replies);
    // ShowReply adds its row.
    DN_NEW_REPLY = 216,
    // UDP workers and the listener while UdpVerbose: a send; lParam
    // Udp::NoParam. Read: UdpNet().HexDumpBytes and the masked range
    // (HexDumpSecretOffset, HexDumpSecretLength). LogHexDump.
    DN_HEX_DUMP = 217,
    // Discovery window itself (StartSearch on one interface): a send; lParam
    // the chosen interface's IPv4 address. The status bar's " Searching on
    // ...".
    DN_SEARCHING_ON = 218,
    // Discovery window itself (a close asked for while busy, once the search
    // or the command has ended); lParam 0. Closes the window.
    DN_CLOSE = 400,
};

// Graph requests (WM_GRAPH, to the graph window)
enum GraphRequest : int {
    // Main window (FrontDisplays::runpanClick); lParam 0. Draws the picture.
    GR_REDRAW = 1,
    // Sent by nothing in the program (the picture takes the image's size at
    // every drawing); handled as GR_REDRAW.
    GR_RESIZE = 2,
};

// Session request codes (the one-slot mailbox Mailbox.PendingCmd). The
// communication window writes them (Mailbox.Post, on the GUI thread, from its
// CC_* handlers and its own menu items); the session thread takes them in its
// loop (FetchCommand, synchronised with the GUI thread) and runs them there.
enum SessionRequest : int {
    // Nothing to do (Mailbox.Clear at the end of the set-up).
    CMD_NONE = -1,
    // One poll (Poll): the automatic request while automatic measuring is on,
    // and CC_MEASURE.
    CMD_POLL = 0,
    // Sends the mailbox's text, no reply read (output state, program
    // selection, trigger).
    CMD_SEND = 1,
    // Reads and logs whatever arrives (the communication window's getdata).
    CMD_READ_ALL = 2,
    // Sends the text, then reads and logs every reply (the command line,
    // menu items of the communication window).
    CMD_SEND_READ = 3,
    // logingmi ticked: every poll's reply is logged.
    CMD_DETAIL_LOG_ON = 4,
    // logingmi unticked.
    CMD_DETAIL_LOG_OFF = 5,
    // GeneratePulsesMN: 52 output on/off lines 10 ms apart.
    CMD_PULSE_TRAIN = 6,
    // pulsingmi ticked.
    CMD_PULSATE_ON = 7,
    // pulsingmi unticked.
    CMD_PULSATE_OFF = 8,
    // Sends the text (";;" made ";"), then asks "syst:err?" (FE_DEVICE_ERROR):
    // set-points, sink lines, I/O lines, CC_RESEND.
    CMD_SEND_CHECKED = 9,
    // The action in Comm.SeqState (CC_SEQUENCER), then reads the state back.
    CMD_SEQUENCER = 10,
    // The output check (CC_OUTPUT_CHECK).
    CMD_OUTPUT_CHECK = 20,
    // Zeroes the energy counters in Published.SessionWork (CC_RESET_ENERGY).
    CMD_RESET_ENERGY = 21,
    // Sends Wanted.MacroCommand and reads its replies (CC_MACRO).
    CMD_MACRO = 30,
    // Reads the unit's date and time into the log (CC_READ_CLOCK).
    CMD_READ_CLOCK = 70,
    // Sets the unit's clock to this computer's, then posts CC_READ_CLOCK
    // (CC_SET_CLOCK).
    CMD_SET_CLOCK = 71,
    // A short pause: the automatic request while automatic measuring is off.
    CMD_IDLE = 99,
};
