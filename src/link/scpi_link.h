// The SCPI link of a session: the one TCP connection to the power supply and
// the three transport operations every session step uses (SendCommand,
// ReceiveReply, CheckPsuError), with the counters of the receives and the
// detection of a connection that is no use any more.
//
// The link knows nothing of the windows: whatever it has to tell (a line for
// the session's log, a beep, the wish to end the session, the receive
// time-out shown or cleared, the unit's error code) goes to the reports its
// owner gives it. It is used on one thread only (the session's), and the
// reports are called there.
//
//   ScpiLink link(recvTimeout, terminate, reports);
//   link.open();
//   if (link.connectTo(host, port, 20000)) {
//       link.SendCommand("*IDN?");
//       QString reply;
//       link.ReceiveReply(reply);
//   }
//   link.close();
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TBlockSocket;

class ScpiLink
{
public:
    // An empty report is skipped.
    struct Reports {
        // A line for the session's log ("Send error: ...", "Recv error: ...",
        // "PSU ERROR: ...").
        std::function<void(const QString &line)> log;
        // A send or receive failed with an error other than a time-out.
        std::function<void()> beep;
        // The connection is of no further use: the session should end.
        std::function<void()> endWanted;
        // true: a receive timed out; false: a receive worked again after a
        // failed one.
        std::function<void(bool failed)> receiveTimeout;
        // The code of the unit's error queue that CheckPsuError read (0: none).
        std::function<void(std::int32_t code)> deviceError;
    };

    // recvTimeoutMs is asked at every send and receive for the receive
    // time-out (also the send time-out). A connect and waitReadable end early
    // once abort is true; abort must outlive the link.
    ScpiLink(std::function<int()> recvTimeoutMs, const std::atomic<bool> &abort, Reports reports);
    ~ScpiLink();
    ScpiLink(const ScpiLink &) = delete;
    ScpiLink &operator=(const ScpiLink &) = delete;

    // Creates the socket (linger on close: 1 s), in place of an earlier one.
    void open();
    // Connects the socket made by open() to host at port (decimal text),
    // waiting at most timeoutMs. On failure socketError() and
    // socketErrorText() tell why.
    bool connectTo(const QString &host, const QString &port, int timeoutMs);
    // Frees the socket: nothing more is said or heard.
    void close();
    // A socket exists (open() was called and close() was not since).
    bool hasSocket() const { return static_cast<bool>(m_socket); }
    // The socket's own code and text of its last operation.
    int socketError() const;
    QString socketErrorText() const;
    QString peerAddress() const;
    int peerPort() const;

    // Sends text + LF in one write. A failure other than a time-out is
    // logged ("Send error: "), asks for the end and beeps; the caller goes on.
    void SendCommand(const QString &text);
    // Receives one reply: whatever has arrived once data can be read (at most
    // the receive time-out), its line feeds made ";" and a last ";" removed.
    // raw, when given, receives the bytes as they arrived. A failure leaves
    // reply empty (see the Reports for what is told).
    void ReceiveReply(QString &reply, QByteArray *raw = nullptr);
    // Reads and drops whatever arrives within 2 ms, asks "syst:err?" and
    // returns the code of the reply (logging "PSU ERROR: " + the reply when it
    // is not 0); the code is always reported.
    std::int32_t CheckPsuError();
    // Pauses 2 ms when pauseBefore, sends q and receives the reply; true
    // when the reply is not empty.
    bool Query(const QString &q, QString &reply, bool pauseBefore = true);

    // True when data can be read within ms; false at once when there is no
    // socket, the peer has closed or abort is set (checked every 50 ms).
    bool waitReadable(int ms);
    // The unit has closed the connection, a send timed out, or there is no
    // (connected) socket.
    bool connectionLost() const;
    // A raw read: whatever arrives within ms (nothing without a socket).
    // Counts nothing and reports nothing.
    QByteArray readRaw(int ms);
    // Drops whatever has already arrived, without waiting.
    void discardWaiting();

    std::int64_t rxByteCount() const { return RxByteCount; }
    std::int32_t lastSocketError() const { return LastSocketError; }
    std::int32_t recvErrorCount() const { return RecvErrorCount; }
    bool timeoutShown() const { return TimeoutShown; }

    // Sleeps ms milliseconds (nothing for 0 or less).
    static void pause(int ms);

private:
    std::function<int()> m_recvTimeoutMs;
    const std::atomic<bool> &m_abort;
    Reports m_reports;
    std::unique_ptr<TBlockSocket> m_socket;

    // Bytes received in all successful receives.
    std::int64_t RxByteCount = 0;
    // The socket's error code of the last send or receive (0: none).
    std::int32_t LastSocketError = 0;
    // Failed receives in a row (time-outs included).
    std::int32_t RecvErrorCount = 0;
    // A receive failed since the last report that receiving works.
    bool TimeoutShown = false;
};
