#include "app/startup.h"

#include "app/end_signals.h"
#include "app/gui_probe.h"
#include "app/placement_window.h"
#include "app/wiring.h"
#include "core/application.h"
#include "core/colours.h"
#include "core/command_line.h"
#include "core/delay.h"
#include "core/folders.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/system_info.h"
#include "core/toolkit.h"
#include "discovery/discovery_window.h"
#include "link/comm_window.h"
#include "link/session_thread.h"
#include "panel/front_macros.h"
#include "panel/front_recording.h"
#include "panel/front_settings.h"
#include "panel/front_window.h"
#include "recording/graph_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

const char *const ConnectionHelpText = "Connect to an PSU first.\n"
                                       "Click on [Communication] in menu [Settings] and set IP address of\n"
                                       "your Power Supply from Duvav Didivuzariz BV.\n"
                                       "\n"
                                       "If the IP address is not known, PSU can be discovered by clicking on\n"
                                       "item [Search for PSU devices on Network] in the [Settings] menu.\n"
                                       "Use [Find Devices] to begin discovery. Address of found unit can\n"
                                       "be changed on that screen, as well as DHCP enabled.\n"
                                       "\n"
                                       "Default IP address can be saved by clicking on item \n"
                                       "[Save Program Configuration] in [Tools] on Communication screen.\n";

void ApplyStartOptions(const StartOptions &o)
{
    if (!o.left.isEmpty()) {
        Windows->PositionFixed = true;
        PsuFrontpF->move(PositionOptionValue(o.left), PsuFrontpF->y());
    }
    if (!o.upper.isEmpty()) {
        Windows->PositionFixed = true;
        PsuFrontpF->move(PsuFrontpF->x(), PositionOptionValue(o.upper));
    }
    if (!o.address.isEmpty())
        psucomf->SetHostText(o.address);
    if (!o.port.isEmpty())
        psucomf->SetPortText(o.port);
    if (!o.title.isEmpty()) {
        Windows->TitleText = o.title;
        Windows->ApplicationTitle = QStringLiteral("Vexal - ") + o.title;
        psucomf->setWindowTitle(psucomf->windowTitle() + QStringLiteral(" - ") + o.title);
        Windows->TitleGiven = true;
    }
    if (o.fast)
        Router::postComm(CC_FAST_MODE_ON);
    if (o.barGiven) {
        const Colour c = ColorByName(o.bar);
        Colours.BarColourOption = c;
        Colours.BarColourGiven = c != clDefault;
        Colours.BarColourActive = c != clDefault;
        Colours.BarColour = c;
    }
    // Connect rule: -n wins; -c connects; otherwise the setting, unless Shift
    // is held.
    if (!o.noconnect && (o.connect || (psucomf->AutoConnectChecked() && !Session.ShiftHeld))) {
        Router::postComm(CC_DETAIL_LOG_OFF);
        Delay(10);
        Router::postComm(CC_CONNECT);
    }
}

void ApplyInformationText()
{
    PsuFrontpF->ShowInformationText(psucomf->HostText(), QString::fromLatin1(ConnectionHelpText));
}

void ApplyLateStartOptions(const StartOptions &o)
{
    if (o.discovery)
        Router::postFront(FE_OPEN_DISCOVERY);
    if (o.search) {
        Settings.SearchOnShow = true;
        Router::postFront(FE_OPEN_DISCOVERY);
    }
}

int ProgramMain(int argc, char **argv)
{
    // Take the arguments before the application object removes any.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    SetProgramCommandLine(args);

    InitDirectories();
    InitSharedState();
    Windows->ApplicationTitle = QStringLiteral("Ulvo Vexaline power supply controller");

    // Information requests are answered before any window (or display) is needed.
    if (!args.isEmpty() && args.first().contains(QLatin1Char('?'))) {
        WriteStdout(SystemInfo::GetFileDescription() + QLatin1Char(' ') + SystemInfo::GetFileVersion()
                    + QLatin1Char('\n') + QString::fromLatin1(UsageText) + QLatin1Char('\n'));
        return 0;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("-v")) {
        WriteStdout(SystemInfo::GetFileVersion() + QLatin1Char('\n'));
        return 0;
    }

    // A signal that ends the program is taken on the GUI thread from here
    // on; one that comes before the event loop runs waits for it.
    EndSignals::InstallHandlers();

    VardixApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vardix"));
    Session.ShiftHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    // A measuring aid for the benchmarks, off unless VARDIX_PROBE_PORT is set.
    const std::unique_ptr<GuiProbe> probe = GuiProbe::FromEnvironment();

    int rc = 0;
    {
        TPsuFrontpF mainWindow;
        Tpsucomf commWindow;
        TNgrafF graphWindow;
        WireWindows(&mainWindow, &commWindow);

        mainWindow.Configuration->LoadSettings();
        mainWindow.Macros->CreateMacroButtons();
        const StartOptions options = StartOptions::parse(ProgramCommandLine());
        ApplyStartOptions(options);
        ApplyInformationText();

        TWUlvoMsg placement;
        placement.setGeometry(-3, -3, 1, 1);
        placement.show();
        placement.hide();

        ApplyLateStartOptions(options);

        // SIGTERM, SIGHUP and SIGINT end the desktop session: the session
        // ends with its end sequence, the samples and the log interval are
        // written, and the program leaves with 0 without asking.
        EndSignals endSignals([&mainWindow](int signo) {
            if (psucomf)
                psucomf->AddLog(QStringLiteral("End of the program: ") + EndSignals::SignalName(signo));
            mainWindow.EndSessionBySignal();
        });

        mainWindow.show();
        rc = app.exec();
        // The program ends from here whatever comes: a signal is only noted.
        endSignals.SetEnding();
        // The discovery window, when one is open, stops its UDP workers as it
        // goes; it never outlives the application object.
        delete DiscoveryF;
        // Every session finishes its orderly end before the windows, the
        // router and the shared state go away. One that cannot (it would
        // have to be stuck) is not pulled from under its feet: the program
        // leaves without destroying anything.
        const bool sessionsEnded = TClntTcpTh::endAllSessions(10000, 5000);
        // The measurement files: what is still stored is written, and every
        // writer finishes first, whatever the sessions did: no file is cut
        // short and no writer thread outlives its owner.
        mainWindow.Recording->FinishWriters(5000);
        if (!sessionsEnded) {
            std::fprintf(stderr, "vardix: a session did not end; leaving without tidying up\n");
            std::fflush(nullptr);
            std::_Exit(rc);
        }
    }
    return rc;
}
