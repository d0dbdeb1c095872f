// Window messages and their codes, and the request codes of the session's
// mailbox. A message carries a code (wParam) and a number (lParam); any other
// payload travels in the shared state.
#pragma once

// ---------------------------------------------------------------------------
// Window messages and their codes
// ---------------------------------------------------------------------------
constexpr int WM_USER_BASE = 1024;
constexpr int WM_DISCOVERY = WM_USER_BASE + 3;     // 1027
constexpr int WM_FRONT_EVENT = WM_USER_BASE + 5;   // 1029
constexpr int WM_COMM_COMMAND = WM_USER_BASE + 7;  // 1031
constexpr int WM_PLACEMENT = WM_USER_BASE + 9;     // 1033
constexpr int WM_GRAPH = WM_USER_BASE + 11;        // 1035

// Front events (WM_FRONT_EVENT, to the main window)
enum FrontEvent : int {
    FE_MEASUREMENT = 0,
    FE_CONNECTED = 1,
    FE_DISCONNECTED = 2,
    FE_RECV_TIMEOUT = 4,
    FE_NEG_COUNTDOWN = 9,
    FE_ACTIVATE = 40,
    FE_HIDE_DISCOVERY = 41,
    FE_START_TIMER = 45,
    FE_TOGGLE_CONNECTION = 50,
    FE_SHOW_GRAPH = 80,
    FE_WIDE_LAYOUT = 82,
    FE_CLEAR_STATISTICS = 83,
    FE_SESSION_READY = 101,
    FE_POLL_DONE = 102,
    FE_DEVICE_ERROR = 103,
    FE_SESSION_ENDED = 105,
    FE_SEQ_STATE = 110,
    FE_SEQ_STEP = 111,
    FE_SEQ_CATALOG = 112,
    FE_GRAPH_PAUSED = 120,
    FE_OUTPUT_CHECKING = 121,
    FE_OUTPUT_OK = 122,
    FE_OUTPUT_LIMIT = 123,
    FE_FREEZE_LABEL_OFF = 124,
    FE_LABEL_CHAIN = 125,        // 125 .. 129
    FE_LABEL_CHAIN_LAST = 129,
    FE_WEB_STATUS = 310,
    FE_DISCOVERY_SEARCH = 400,
    FE_OPEN_DISCOVERY = 401,
    FE_CURSOR_TEXT = 501,
    FE_MACRO_REPLY = 502,
    FE_MACRO_DONE = 503,
    FE_GRAPH_SAMPLE = 600,
    FE_PEER_POSITION = 1024,
    FE_PLACEMENT_ACK = 1026,     // posted by the placement window; no handler
    FE_DECIMAL_SEPARATOR = 4096,
    FE_SHOW_ABOUT = 4099,
    FE_MEASURE_AFTER_OUTPUT = 8192,
};

// Communication commands (WM_COMM_COMMAND, to the communication window)
enum CommCommand : int {
    CC_MEASURE = 0,
    CC_CONNECT = 1,
    CC_DETAIL_LOG_OFF = 2,
    CC_DISCONNECT = 3,
    CC_FAST_MODE_ON = 5,
    CC_MACRO = 30,
    CC_FAST_MODE_TOGGLE = 40,
    CC_CLOCK_RESET = 50,
    CC_CLOCK_SET = 51,
    CC_SEND_SETPOINTS = 101,
    CC_SEND_DIGITAL_OUTPUTS = 102,
    CC_RESEND = 103,
    CC_SEND_RELAYS = 104,
    CC_SEND_SINK = 105,
    CC_SELECT_SEQUENCE = 107,
    CC_SEQUENCER = 108,
    CC_OUTPUT_STATE = 109,
    CC_SEND_NEG_SETPOINTS = 110,
    CC_TRIGGER = 111,
    CC_OUTPUT_CHECK = 120,
    CC_RESET_ENERGY = 121,
    CC_ENABLE_CLOCK_ITEMS = 124,
    CC_READ_CLOCK = 125,
    CC_SET_CLOCK = 126,
    CC_OUTPUT_OK_ACK = 130,
    CC_FLUSH_LOG = 201,
    CC_WEB_STATUS = 310,
};

// Discovery notifications (WM_DISCOVERY, to the discovery window)
enum DiscoveryNote : int {
    DN_CONNECT_STATE = 40,
    DN_LOG_LINE = 210,
    DN_REPLY_FROM = 211,
    DN_BROADCAST_DONE = 212,
    DN_NEW_REPLY = 216,
    DN_HEX_DUMP = 217,
    DN_SEARCHING_ON = 218,
    DN_CLOSE = 400,
};

// Graph requests (WM_GRAPH, to the graph window)
enum GraphRequest : int {
    GR_REDRAW = 1,
    GR_RESIZE = 2,
};

// Session request codes (the one-slot mailbox Mailbox.PendingCmd)
enum SessionRequest : int {
    CMD_NONE = -1,
    CMD_POLL = 0,
    CMD_SEND = 1,
    CMD_READ_ALL = 2,
    CMD_SEND_READ = 3,
    CMD_DETAIL_LOG_ON = 4,
    CMD_DETAIL_LOG_OFF = 5,
    CMD_PULSE_TRAIN = 6,
    CMD_PULSATE_ON = 7,
    CMD_PULSATE_OFF = 8,
    CMD_SEND_CHECKED = 9,
    CMD_SEQUENCER = 10,
    CMD_OUTPUT_CHECK = 20,
    CMD_RESET_ENERGY = 21,
    CMD_MACRO = 30,
    CMD_READ_CLOCK = 70,
    CMD_SET_CLOCK = 71,
    CMD_IDLE = 99,
};
