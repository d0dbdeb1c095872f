// The program's entry: answers the help and version requests, or builds the
// windows, applies the command line and runs the event loop.
#pragma once

int ProgramMain(int argc, char **argv);

struct StartOptions;

// The start-up steps after the windows exist and the settings are loaded,
// in the order the start-up runs them.
void ApplyStartOptions(const StartOptions &options);       // -l -u -a -p -t -f -b, then the connect rule
void ApplyInformationText();                               // the main window's Info text
void ApplyLateStartOptions(const StartOptions &options);   // -d, then -s

// The text shown on the Info page while no unit address is known.
extern const char *const ConnectionHelpText;
