// Window messages between windows and threads.
//
// A window that receives messages implements MessageReceiver and registers
// itself when it is created; the handle it gets back goes into the shared
// state (hMain, hComm, ...). Messages carry a message number, a code
// (wParam) and a number (lParam); any other payload travels in the shared
// state.
//
//  * postMessage: from any thread; queued as an event and handled later on
//    the GUI thread, in posting order. Dropped when the receiver has gone
//    (or the handle is 0).
//  * sendMessage: the receiver's handler runs before the call returns. On the
//    GUI thread it is a direct call; from another thread it is a blocking
//    queued call.
//  * syncCall: runs a function on the GUI thread and waits for its end
//    (a call "synchronised with the GUI thread"). Never call it while
//    holding a lock the GUI thread may take. Returns false when it could not
//    run (no application or the router is shutting down).
#pragma once

#include "core/sharedu.h"

#include <QObject>
#include <functional>

class MessageReceiver
{
public:
    virtual ~MessageReceiver() = default;
    virtual void handleMessage(int msg, qintptr wParam, qintptr lParam) = 0;
};

namespace Router {

Handle registerReceiver(MessageReceiver *receiver);
void unregisterReceiver(Handle handle);
bool isRegistered(Handle handle);

bool postMessage(Handle handle, int msg, qintptr wParam, qintptr lParam);
bool sendMessage(Handle handle, int msg, qintptr wParam, qintptr lParam);
bool syncCall(const std::function<void()> &fn);

// Shorthands for the four receivers of the shared state.
inline bool postFront(int code, qintptr lParam = 0) { return postMessage(hMain, WM_FRONT_EVENT, code, lParam); }
inline bool sendFront(int code, qintptr lParam = 0) { return sendMessage(hMain, WM_FRONT_EVENT, code, lParam); }
inline bool postComm(int code, qintptr lParam = 0) { return postMessage(hComm, WM_COMM_COMMAND, code, lParam); }
inline bool sendComm(int code, qintptr lParam = 0) { return sendMessage(hComm, WM_COMM_COMMAND, code, lParam); }

// Called when a handler lets an exception escape. The default writes the text
// to standard error; the main window installs one that shows a message box.
void setExceptionReporter(std::function<void(const QString &)> reporter);
void reportException(const QString &text);

// Runs fn and reports any exception instead of letting it escape.
void guarded(const std::function<void()> &fn);

// Refuse further synchronised calls (at program end), so that a worker
// that is still running returns instead of waiting for a loop that has ended.
void shutdown();

} // namespace Router
