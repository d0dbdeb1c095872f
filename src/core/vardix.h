// The program's entry: answers the help and version requests, or builds the
// windows, applies the command line and runs the event loop.
#pragma once

int ProgramMain(int argc, char **argv);
