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
//  * postMessages: several messages posted as one event, handled one after
//    the other in their order as if posted one by one at that moment (one
//    wake-up of the GUI thread for all of them).
//  * postCall: from any thread; runs a function later on the GUI thread,
//    in posting order with the messages, without waiting for it. Use it
//    rather than a queued invokeMethod, whose event the thread checker
//    cannot follow to the GUI thread.
//  * syncCall: runs a function on the GUI thread and waits for its end
//    (a call "synchronised with the GUI thread"). Never call it while
//    holding a lock the GUI thread may take. Returns false when it could not
//    run (no application or the router is shutting down).
#pragma once

#include "core/shared_state.h"

#include <QObject>
#include <atomic>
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

struct Message {
    int msg = 0;
    qintptr wParam = 0;
    qintptr lParam = 0;
};
constexpr int MaxBatch = 4;
// Up to MaxBatch messages for one receiver (none posted when count is 0 or
// more than MaxBatch).
bool postMessages(Handle handle, const Message *messages, int count);

// Messages to the main window gathered during one step of a worker and
// posted together by post().
class FrontBatch
{
public:
    void add(int code, qintptr lParam)
    {
        if (m_count == MaxBatch)
            post();
        m_messages[m_count++] = Message{WM_FRONT_EVENT, code, lParam};
    }
    bool post()
    {
        const int n = m_count;
        m_count = 0;
        return n > 0 && postMessages(hMain, m_messages, n);
    }

private:
    Message m_messages[MaxBatch];
    int m_count = 0;
};
bool sendMessage(Handle handle, int msg, qintptr wParam, qintptr lParam);
bool postCall(std::function<void()> fn);
bool syncCall(const std::function<void()> &fn);
// GUI thread: runs the synchronised calls that workers have queued so far,
// and no other event (for a GUI thread that waits for a worker which may be
// waiting in such a call).
void runPendingSyncCalls();

// Shorthands for the four receivers of the shared state.
inline bool postFront(int code, qintptr lParam = 0)
{
    return postMessage(hMain, WM_FRONT_EVENT, code, lParam);
}
inline bool sendFront(int code, qintptr lParam = 0)
{
    return sendMessage(hMain, WM_FRONT_EVENT, code, lParam);
}
inline bool postComm(int code, qintptr lParam = 0)
{
    return postMessage(hComm, WM_COMM_COMMAND, code, lParam);
}
inline bool sendComm(int code, qintptr lParam = 0)
{
    return sendMessage(hComm, WM_COMM_COMMAND, code, lParam);
}

// Called when a handler lets an exception escape. The default writes the text
// to standard error; the main window installs one that shows a message box.
void setExceptionReporter(std::function<void(const QString &)> reporter);
void reportException(const QString &text);

// Runs fn and reports any exception instead of letting it escape.
void guarded(const std::function<void()> &fn);

// Refuse further synchronised calls (at program end), so that a worker
// that is still running returns instead of waiting for a loop that has ended.
void shutdown();

}   // namespace Router

// A receiver's registration with the router, and optionally its handle in a
// slot of the shared state (hMain, hGraph, ...). Release (or destruction)
// unregisters the own handle and clears the slot only while it still holds
// that handle, so a window never takes away a handle that was put there
// after it (a second window, a test's stand-in).
class ReceiverRegistration
{
public:
    ReceiverRegistration() = default;
    ReceiverRegistration(MessageReceiver *receiver, std::atomic<Handle> &slot) { registerReceiver(receiver, &slot); }
    ~ReceiverRegistration() { release(); }
    ReceiverRegistration(const ReceiverRegistration &) = delete;
    ReceiverRegistration &operator=(const ReceiverRegistration &) = delete;

    // Registers the receiver (after releasing any earlier registration) and
    // stores the handle in the slot, when there is one.
    Handle registerReceiver(MessageReceiver *receiver, std::atomic<Handle> *slot = nullptr);
    Handle registerReceiver(MessageReceiver *receiver, std::atomic<Handle> &slot)
    {
        return registerReceiver(receiver, &slot);
    }
    void release();
    Handle handle() const { return m_handle; }

private:
    Handle m_handle = 0;
    std::atomic<Handle> *m_slot = nullptr;
};
