/*
 * Supports the GUI-thread check: the thread test, true also before an application exists, and a
 * test handler held in an atomic so it may be swapped while checks run.
 */
#include "core/thread_guards.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace {

std::atomic<GuiThreadViolationHandler> violationHandler{nullptr};

}   // namespace

bool OnGuiThread()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

GuiThreadViolationHandler SetGuiThreadViolationHandler(GuiThreadViolationHandler handler)
{
    return violationHandler.exchange(handler);
}

bool GuiThreadViolationHandled()
{
    const GuiThreadViolationHandler handler = violationHandler.load();
    if (!handler)
        return false;
    handler();
    return true;
}
