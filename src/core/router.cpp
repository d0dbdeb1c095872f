#include "core/router.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace {

const QEvent::Type RouterEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class RouterEvent : public QEvent
{
public:
    RouterEvent(Handle h, int m, qintptr w, qintptr l)
        : QEvent(RouterEventType), handle(h), msg(m), wParam(w), lParam(l) {}
    Handle handle;
    int msg;
    qintptr wParam;
    qintptr lParam;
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
// Orders what a worker wrote before a synchronised call before the call's
// run on the GUI thread, and what that run wrote before the worker goes on.
// The blocking call orders them already, but inside Qt, where thread
// checkers do not see it.
std::atomic<std::uint64_t> syncOrder{0};
std::function<void(const QString &)> exceptionReporter;

RouterObject *routerObject()
{
    // Lives in the thread of the application object (the GUI thread).
    static RouterObject *obj = [] {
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

bool RouterObject::event(QEvent *e)
{
    if (e->type() == RouterEventType) {
        auto *re = static_cast<RouterEvent *>(e);
        deliver(re->handle, re->msg, re->wParam, re->lParam);
        return true;
    }
    return QObject::event(e);
}

} // namespace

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
    if (handle == 0 || !QCoreApplication::instance())
        return false;
    QCoreApplication::postEvent(routerObject(), new RouterEvent(handle, msg, wParam, lParam));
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
    if (onGuiThread()) {
        guarded(fn);
        return true;
    }
    if (shuttingDown || !QCoreApplication::instance())
        return false;
    syncOrder.fetch_add(1, std::memory_order_release);
    const bool ran = QMetaObject::invokeMethod(
        routerObject(),
        [&fn] {
            syncOrder.load(std::memory_order_acquire);
            guarded(fn);
            syncOrder.fetch_add(1, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    syncOrder.load(std::memory_order_acquire);
    return ran;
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

} // namespace Router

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
