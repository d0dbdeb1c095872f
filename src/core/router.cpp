#include "core/router.h"

#include "core/thread_annotations.h"
#include "core/thread_guards.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

namespace {

const QEvent::Type RouterEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type SyncCallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type PostedCallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Every event of the router is made by the poster, marked HappensBefore
// just before it is posted, and freed by the GUI thread. A handled event has
// been taken over before its delivery (takeOverEvent, RouterObject::event);
// one that Qt drops unhandled (a queue discarded at the program's end) is
// taken over in its destructor, before any of its members is read.
class RouterEvent : public QEvent
{
public:
    RouterEvent(Handle h, const Router::Message *m, int n) : QEvent(RouterEventType), handle(h), count(n)
    {
        std::copy(m, m + n, messages.begin());
    }
    ~RouterEvent() override { HappensAfter(this); }
    Handle handle;
    int count;
    std::array<Router::Message, Router::MaxBatch> messages;
};

// A call synchronised with the GUI thread: the caller waits on a standard
// condition variable until the GUI thread has run the function, or until the
// event is dropped unhandled (its queue discarded at the program's end).
struct PendingCall {
    const std::function<void()> *fn = nullptr;
    std::mutex lock;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool ran = false;
};

class SyncCallEvent : public QEvent
{
public:
    explicit SyncCallEvent(PendingCall *c) : QEvent(SyncCallEventType), call(c) {}
    ~SyncCallEvent() override
    {
        // First, before call is read: the poster wrote it, and a dropped
        // event was never taken over on its way to the handler.
        HappensAfter(this);
        if (call)
            finish(false);   // dropped unhandled, wherever Qt discards it
    }
    void run();

private:
    void finish(bool ran)
    {
        // The caller may return (and its PendingCall go) as soon as the lock
        // is released: nothing of it is touched afterwards.
        PendingCall *c = call;
        call = nullptr;
        std::lock_guard<std::mutex> l(c->lock);
        c->ran = ran;
        c->finished = true;
        c->finishedChanged.notify_all();
    }
    PendingCall *call;
};

// A function to run later on the GUI thread; the poster does not wait.
class PostedCallEvent : public QEvent
{
public:
    explicit PostedCallEvent(std::function<void()> f) : QEvent(PostedCallEventType), fn(std::move(f)) {}
    ~PostedCallEvent() override { HappensAfter(this); }
    std::function<void()> fn;
};

class RouterObject : public QObject
{
public:
    bool event(QEvent *e) override;
};

QMutex registryLock;
QHash<Handle, MessageReceiver *> registry;
Handle nextHandle = 0x1000;
std::atomic<bool> shuttingDown{false};
std::function<void(const QString &)> exceptionReporter;

#ifdef VARDIX_THREAD_SANITIZER
// Application-wide event filters see a posted event before its receiver
// does: take the hand-off over before Qt gives the event to anyone.
bool takeOverEvent(void **data)
{
    HappensAfter(data[1]);
    return false;   // deliver as usual
}
#endif

RouterObject *routerObject()
{
    // Lives in the thread of the application object (the GUI thread).
    static RouterObject *obj = [] {
#ifdef VARDIX_THREAD_SANITIZER
        QInternal::registerCallback(QInternal::EventNotifyCallback, takeOverEvent);
#endif
        auto *o = new RouterObject;
        if (QCoreApplication::instance())
            o->moveToThread(QCoreApplication::instance()->thread());
        return o;
    }();
    return obj;
}

MessageReceiver *lookup(Handle h)
{
    QMutexLocker lock(&registryLock);
    return registry.value(h, nullptr);
}

void deliver(Handle h, int msg, qintptr w, qintptr l)
{
    MessageReceiver *r = lookup(h);
    if (!r)
        return;
    Router::guarded([&] { r->handleMessage(msg, w, l); });
}

bool onGuiThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void SyncCallEvent::run()
{
    Router::guarded(*call->fn);
    finish(true);
}

bool RouterObject::event(QEvent *e)
{
    HappensAfter(e);
    if (e->type() == RouterEventType) {
        // Each message of a batch as its own: the receiver is looked up
        // again (a handler may close its window) and an exception in one
        // handler does not drop the next message.
        auto *re = static_cast<RouterEvent *>(e);
        for (int i = 0; i < re->count; ++i) {
            const Router::Message &m = re->messages[static_cast<std::size_t>(i)];
            deliver(re->handle, m.msg, m.wParam, m.lParam);
        }
        return true;
    }
    if (e->type() == SyncCallEventType) {
        static_cast<SyncCallEvent *>(e)->run();
        return true;
    }
    if (e->type() == PostedCallEventType) {
        Router::guarded(static_cast<PostedCallEvent *>(e)->fn);
        return true;
    }
    return QObject::event(e);
}

}   // namespace

namespace Router {

Handle registerReceiver(MessageReceiver *receiver)
{
    routerObject();
    QMutexLocker lock(&registryLock);
    const Handle h = nextHandle++;
    registry.insert(h, receiver);
    return h;
}

void unregisterReceiver(Handle handle)
{
    QMutexLocker lock(&registryLock);
    registry.remove(handle);
}

bool isRegistered(Handle handle)
{
    return lookup(handle) != nullptr;
}

bool postMessage(Handle handle, int msg, qintptr wParam, qintptr lParam)
{
    const Message m{msg, wParam, lParam};
    return postMessages(handle, &m, 1);
}

bool postMessages(Handle handle, const Message *messages, int count)
{
    if (handle == 0 || !QCoreApplication::instance() || count <= 0 || count > MaxBatch)
        return false;
    auto *event = new RouterEvent(handle, messages, count);
    // Everything the poster did so far is visible to the handler.
    HappensBefore(event);
    QCoreApplication::postEvent(routerObject(), event);
    return true;
}

bool postCall(std::function<void()> fn)
{
    if (!fn || !QCoreApplication::instance())
        return false;
    auto *event = new PostedCallEvent(std::move(fn));
    HappensBefore(event);
    QCoreApplication::postEvent(routerObject(), event);
    return true;
}

bool sendMessage(Handle handle, int msg, qintptr wParam, qintptr lParam)
{
    if (handle == 0)
        return false;
    if (onGuiThread()) {
        if (!lookup(handle))
            return false;
        deliver(handle, msg, wParam, lParam);
        return true;
    }
    return syncCall([=] { deliver(handle, msg, wParam, lParam); });
}

bool syncCall(const std::function<void()> &fn)
{
    Q_ASSERT_X(!GuardedLockHeld(), "Router::syncCall", "a synchronised call made holding a guarded lock");
    if (onGuiThread()) {
        guarded(fn);
        return true;
    }
    if (shuttingDown || !QCoreApplication::instance())
        return false;
    // A blocking queued call of our own rather than Qt's: the standard mutex
    // and condition variable let ThreadSanitizer see the way back, the
    // marked event the way there.
    PendingCall call;
    call.fn = &fn;
    auto *event = new SyncCallEvent(&call);
    HappensBefore(event);
    QCoreApplication::postEvent(routerObject(), event);
    std::unique_lock<std::mutex> l(call.lock);
    call.finishedChanged.wait(l, [&call] { return call.finished; });
    return call.ran;
}

void runPendingSyncCalls()
{
    if (onGuiThread())
        QCoreApplication::sendPostedEvents(routerObject(), SyncCallEventType);
}

void setExceptionReporter(std::function<void(const QString &)> reporter)
{
    exceptionReporter = std::move(reporter);
}

void reportException(const QString &text)
{
    if (exceptionReporter && onGuiThread()) {
        try {
            exceptionReporter(text);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        reportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportException(QStringLiteral("Unknown exception"));
    }
}

void shutdown()
{
    shuttingDown = true;
}

}   // namespace Router

Handle ReceiverRegistration::registerReceiver(MessageReceiver *receiver, std::atomic<Handle> *slot)
{
    release();
    m_handle = Router::registerReceiver(receiver);
    m_slot = slot;
    if (m_slot)
        m_slot->store(m_handle);
    return m_handle;
}

void ReceiverRegistration::release()
{
    if (m_handle == 0)
        return;
    Router::unregisterReceiver(m_handle);
    if (m_slot) {
        Handle own = m_handle;
        m_slot->compare_exchange_strong(own, 0);
    }
    m_handle = 0;
    m_slot = nullptr;
}
