// Which thread or lock may touch a piece of shared state, as a type.
//
//   Guarded<T>        a record with its own lock: the record is reachable only
//                     through with(f), which runs f holding the lock, and
//                     copy(), which copies it holding the lock. A thread never
//                     holds two of these locks (nor one twice), and never
//                     across I/O, sleeps or synchronised calls: f copies in or
//                     out and returns; the work is done outside.
//   GuiThreadOnly<T>  a record that only the application's thread touches:
//                     every access (->, *) checks the thread in debug builds.
//
// The checks are Q_ASSERTs: they cost nothing where QT_NO_DEBUG is defined.
#pragma once

#include <QMutex>
#include <QtGlobal>
#include <functional>
#include <type_traits>
#include <utility>

namespace ThreadGuards {

// How many Guarded locks the current thread holds (0 or 1).
inline thread_local int heldLocks = 0;

// Holds a Guarded record's lock and counts it for the thread.
class LockHolder
{
public:
    explicit LockHolder(QMutex &mutex) : m_mutex(mutex)
    {
        Q_ASSERT_X(heldLocks == 0, "Guarded", "a second guarded lock taken while one is held");
        m_mutex.lock();
        ++heldLocks;
    }
    ~LockHolder()
    {
        --heldLocks;
        m_mutex.unlock();
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

private:
    QMutex &m_mutex;
};

}   // namespace ThreadGuards

// True while the current thread holds a Guarded record's lock. Checked
// before a synchronised call.
inline bool GuardedLockHeld()
{
    return ThreadGuards::heldLocks != 0;
}

template <typename T>
class Guarded
{
public:
    Guarded() = default;
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    // Runs f holding the lock, as f(record) or, for work the lock guards
    // outside the record, as f(), and returns what f returns (by value:
    // a reference f returns is copied before the lock is released).
    template <typename F>
    auto with(F &&f)
    {
        ThreadGuards::LockHolder lock(m_mutex);
        if constexpr (std::is_invocable_v<F &&, T &>) {
            static_assert(!std::is_pointer_v<std::decay_t<std::invoke_result_t<F &&, T &>>>,
                          "a pointer into the record would outlive the lock");
            return std::invoke(std::forward<F>(f), m_record);
        } else {
            return std::invoke(std::forward<F>(f));
        }
    }

    // The whole record, copied holding the lock.
    T copy()
    {
        ThreadGuards::LockHolder lock(m_mutex);
        return m_record;
    }

private:
    QMutex m_mutex;
    T m_record{};
};

// True when no application object exists or the current thread is the
// application's thread.
bool OnGuiThread();

// Tests: called instead of the assertion when a GuiThreadOnly record is
// touched off the application's thread; nullptr puts the assertion back.
// Returns the handler it replaces. Debug builds only check at all.
using GuiThreadViolationHandler = void (*)();
GuiThreadViolationHandler SetGuiThreadViolationHandler(GuiThreadViolationHandler handler);

// Runs the handler when one is set; false when none is.
bool GuiThreadViolationHandled();

// Asserts (debug builds) that the current thread may touch GUI-only records.
inline void CheckGuiThread()
{
    Q_ASSERT_X(OnGuiThread() || GuiThreadViolationHandled(), "GuiThreadOnly",
               "a GUI-thread-only record touched off the application's thread");
}

template <typename T>
class GuiThreadOnly
{
public:
    GuiThreadOnly() = default;
    GuiThreadOnly(const GuiThreadOnly &other) : m_value(*other) {}
    GuiThreadOnly &operator=(const GuiThreadOnly &other)
    {
        **this = *other;
        return *this;
    }

    T *operator->()
    {
        CheckGuiThread();
        return &m_value;
    }
    const T *operator->() const
    {
        CheckGuiThread();
        return &m_value;
    }
    T &operator*()
    {
        CheckGuiThread();
        return m_value;
    }
    const T &operator*() const
    {
        CheckGuiThread();
        return m_value;
    }

protected:
    // Without the check: for the parts of a record that any thread may read.
    const T &unchecked() const { return m_value; }

private:
    T m_value{};
};
