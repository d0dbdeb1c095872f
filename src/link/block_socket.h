// A small blocking TCP client socket: connect, send a line, receive whatever
// has arrived (waiting at most a time-out for the first byte), readable test,
// linger, and the error code and text of the last operation.
//
// Error codes are the system's errno values; the session relies on three:
// ErrPeerClosed (104) when the peer has closed the connection, ErrTimedOut
// (110) when nothing arrived in time, and ErrSendTimedOut (11) when a peer
// took no data for the whole send time-out. Sends never raise SIGPIPE.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class TBlockSocket
{
public:
    static constexpr int ErrPeerClosed = 104;       // ECONNRESET
    static constexpr int ErrTimedOut = 110;         // ETIMEDOUT
    static constexpr int ErrInvalidPort = 22;       // EINVAL
    static constexpr int ErrHostNotFound = 11001;   // name resolution failed
    static constexpr int ErrAborted = 125;          // ECANCELED: connect given up on request
    static constexpr int ErrNotConnected = 107;     // ENOTCONN
    static constexpr int ErrSendTimedOut = 11;      // EAGAIN: the peer takes no data

    TBlockSocket();
    ~TBlockSocket();
    TBlockSocket(const TBlockSocket &) = delete;
    TBlockSocket &operator=(const TBlockSocket &) = delete;

    // Resolves host (name or IPv4 address; four dotted numbers are read as
    // decimal, whatever their leading zeros) and connects to port (decimal
    // text 1..65535). Waits at most timeoutMs; gives up early when abort
    // becomes true. Returns true on success; else lastError() tells why.
    bool connectTo(const QString &host, const QString &port, int timeoutMs = 20000,
                   const std::atomic<bool> *abort = nullptr);

    // Sends all of data (MSG_NOSIGNAL), waiting at most timeoutMs for room
    // in the socket's buffer. Returns true on success. A peer that takes no
    // data for timeoutMs fails the send with ErrSendTimedOut; the socket is
    // then stalled (a part of the line may have gone out) and every later
    // send fails at once.
    bool sendBytes(const QByteArray &data, int timeoutMs);

    // Waits at most timeoutMs for data, then takes all bytes that have
    // arrived. Empty result with lastError() ErrTimedOut (nothing came) or
    // ErrPeerClosed (the peer closed; also every later call) or another code.
    QByteArray recvPacket(int timeoutMs);

    // True when data (or the peer's close) can be read within timeoutMs.
    // A socket whose peer has closed is reported not readable.
    bool canRead(int timeoutMs);

    // SO_LINGER on close (kept for the socket that connectTo creates).
    void setLinger(bool on, int ms);

    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The peer has closed the connection (EOF seen, or a reset / broken pipe).
    bool peerClosed() const { return m_peerClosed; }
    // A send timed out: nothing more can be said on this connection.
    bool sendStalled() const { return m_sendStalled; }

    int lastError() const { return m_lastError; }
    QString lastErrorText() const;
    static QString errorText(int code);

    QString peerAddress() const { return m_peerAddress; }
    int peerPort() const { return m_peerPort; }

private:
    void setError(int code) { m_lastError = code; }
    void applyLinger();
    bool m_lingerOn = false;
    int m_lingerMs = 0;
    int m_fd = -1;
    int m_lastError = 0;
    bool m_peerClosed = false;
    bool m_sendStalled = false;
    QString m_peerAddress;
    int m_peerPort = 0;
    QString m_errorDetail;
    static constexpr std::size_t RxBufferSize = 65536;
    std::unique_ptr<char[]> m_rxBuffer;
};
