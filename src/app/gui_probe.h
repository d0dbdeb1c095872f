// A measuring aid, not a feature of the program: with the environment
// variable VARDIX_PROBE_PORT set to a port number the program listens on
// 127.0.0.1:<port> (UDP) and sends every datagram back to its sender from a
// zero-delay callback on the GUI thread. A benchmark outside the process
// times the answer to see how late the GUI thread gets to its events
// (bench/bench_window_cpu.cpp). Without the variable nothing is opened. It
// has no command-line option and no setting on purpose.
#pragma once

#include <QObject>

#include <memory>

class QUdpSocket;

class GuiProbe : public QObject
{
public:
    // The probe the environment asks for: nullptr when VARDIX_PROBE_PORT is
    // unset or empty; also (with a line on the standard error) when it is
    // not a port number 1..65535 or the port cannot be bound.
    static std::unique_ptr<GuiProbe> FromEnvironment();

    explicit GuiProbe(QUdpSocket *socket);
    int port() const;

private:
    void answer();

    QUdpSocket *m_socket;
};
