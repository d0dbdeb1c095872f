// The listening socket of the fake unit's servers (TCP on 127.0.0.1 only)
// and the end of a server thread that polls it beside a wake pipe.
#pragma once

#include <atomic>
#include <thread>

// Listens on 127.0.0.1:port (0 = any free port) with the given backlog;
// returns the socket (close-on-exec, SO_REUSEADDR) and the port it got in
// *boundPort, or -1 when it cannot.
int OpenLoopbackListener(int port, int backlog, int *boundPort);

// Ends a server thread: sets stop, writes a byte into the wake pipe, joins
// the thread, closes the listening socket and the pipe and sets all three
// to -1. Nothing when the thread does not run.
void StopLoopbackServer(std::atomic<bool> &stop, std::thread &thread, int &listenFd, int (&wakePipe)[2]);
