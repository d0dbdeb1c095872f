/*
 * These two calls bracket each test. openWindows resets the shared state before creating the
 * windows, so every test starts from the program's start values. closeWindows deletes the windows
 * only once all sessions have ended.
 */
#include "three_windows.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_window.h"
#include "testsupport.h"

#include <QTest>

bool ThreeWindows::openWindows()
{
    ResetSharedState();
    CreateWindows(front, comm, graph);
    front->show();
    return QTest::qWaitForWindowExposed(front);
}

bool ThreeWindows::closeWindows(int ms)
{
    if (CommThread)
        Router::sendComm(CC_DISCONNECT);
    // A session still running keeps the windows it uses.
    if (!TClntTcpTh::waitForAllSessions(ms))
        return false;
    DeleteWindows(front, comm, graph);
    return true;
}
