// The program's end with the discovery window open in the middle of a
// search: the whole program runs (ProgramMain with -s), the main window is
// closed while the search's UDP workers run, and the program ends with the
// discovery window gone (its workers stopped) before the application object.
// Runs only inside a private network namespace, on UDP ports of its own.
#include "app/startup.h"
#include "core/shared_state.h"
#include "discovery/discovery_window.h"
#include "fake_discovery.h"
#include "panel/front_window.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint16 RequestPort = 47024;
constexpr quint16 ListenPort = 47025;

bool running = false;
bool closedWhileSearching = false;

// Once the application object exists: close the main window as soon as the
// discovery window's search has its listener running and has sent a request.
void CloseDuringTheSearch()
{
    if (!running)
        return;
    auto *poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (!DiscoveryF || !DiscoveryF->Searching() || DiscoveryF->SearchTick() < 5 || !PsuFrontpF)
            return;
        closedWhileSearching = DiscoveryF->ReplyListener() && DiscoveryF->ReplyListener()->IsRunning();
        poll->stop();
        PsuFrontpF->close();
    });
    poll->start(20);
    // A program that does not end after the close is a failure, not a hang.
    FailAfter(30000, "the program did not end within 30 s of the close");
}

}   // namespace

Q_COREAPP_STARTUP_FUNCTION(CloseDuringTheSearch)

int main(int, char **)
{
    QTemporaryDir home;
    if (const int rc = StartProgramTest(home); rc >= 0)
        return rc;
    UdpNet().ListenPort = ListenPort;
    UdpNet().RequestPort = RequestPort;

    FakeDiscovery units(RequestPort, ListenPort);
    units.addUnit(FakeDiscoveryUnit{});
    if (!units.start())
        return 1;

    char program[] = "vardix";
    char search[] = "-s";
    char noConnect[] = "-n";
    char address[] = "-a";
    char loopback[] = "127.0.0.1";
    char *argv[] = {program, search, noConnect, address, loopback, nullptr};
    int argc = 5;
    running = true;
    const int rc = ProgramMain(argc, argv);
    running = false;

    bool ok = CheckLine(rc == 0, "the program ends normally");
    ok &= CheckLine(closedWhileSearching, "the main window closed while the search's listener ran");
    ok &= CheckLine(!units.requests().isEmpty(), "the search sent its request");
    ok &= CheckLine(DiscoveryF == nullptr, "the discovery window is gone");
    ok &= CheckLine(hDiscovery.load() == 0, "its handle is released");
    return ok ? 0 : 1;
}
