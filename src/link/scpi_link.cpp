/*
 * Wraps one TBlockSocket, owned through a unique_ptr, in the send, receive and error-check steps
 * of a session. open() creates the socket, connectTo() connects it, and close() destroys it; every
 * other call checks that a socket exists first. SendCommand and ReceiveReply record the socket's
 * last error, keep the receive counters and call whichever Reports callbacks are set.
 * CheckPsuError and Query are built from those two.
 */
#include "link/scpi_link.h"

#include "link/block_socket.h"
#include "link/reply_parsers.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

// Only a reference to abort is stored, so the flag the caller owns is read live at each check.
ScpiLink::ScpiLink(std::function<int()> recvTimeoutMs, const std::atomic<bool> &abort, Reports reports)
    : m_recvTimeoutMs(std::move(recvTimeoutMs)), m_abort(abort), m_reports(std::move(reports))
{}

ScpiLink::~ScpiLink() = default;

void ScpiLink::open()
{
    // Assigning to the unique_ptr destroys any earlier socket, closing it, before the new one is
    // used.
    m_socket = std::make_unique<TBlockSocket>();
    m_socket->setLinger(true, 1000);
}

bool ScpiLink::connectTo(const QString &host, const QString &port, int timeoutMs)
{
    // Without open() first, the call fails without touching any socket.
    if (!m_socket)
        return false;
    return m_socket->connectTo(host, port, timeoutMs, &m_abort);
}

void ScpiLink::close()
{
    m_socket.reset();
}

int ScpiLink::socketError() const
{
    // Without a socket the error is ErrNotConnected, matching what SendCommand and ReceiveReply
    // record in that case.
    return m_socket ? m_socket->lastError() : TBlockSocket::ErrNotConnected;
}

QString ScpiLink::socketErrorText() const
{
    return m_socket ? m_socket->lastErrorText() : TBlockSocket::errorText(TBlockSocket::ErrNotConnected);
}

QString ScpiLink::peerAddress() const
{
    return m_socket ? m_socket->peerAddress() : QString();
}

int ScpiLink::peerPort() const
{
    return m_socket ? m_socket->peerPort() : 0;
}

void ScpiLink::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

bool ScpiLink::connectionLost() const
{
    return !m_socket || !m_socket->isOpen() || m_socket->peerClosed() || m_socket->sendStalled();
}

bool ScpiLink::waitReadable(int ms)
{
    QElapsedTimer t;
    t.start();
    // The wait is cut into slices of at most 50 ms so that abort and peer close are noticed while
    // waiting. For ms = 120 it waits 50, 50 and 20 ms, then makes one last non-blocking check.
    for (;;) {
        if (!m_socket || !m_socket->isOpen() || m_socket->peerClosed() || m_abort)
            return false;
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            return m_socket->canRead(0);
        if (m_socket->canRead(static_cast<int>(std::min<qint64>(left, 50))))
            return true;
    }
}

QByteArray ScpiLink::readRaw(int ms)
{
    return m_socket ? m_socket->recvPacket(ms) : QByteArray();
}

void ScpiLink::discardWaiting()
{
    // Only one packet is read, and only when one is already waiting.
    if (m_socket && m_socket->canRead(0))
        m_socket->recvPacket(0);
}

void ScpiLink::SendCommand(const QString &text)
{
    if (!m_socket) {
        LastSocketError = TBlockSocket::ErrNotConnected;
        return;
    }
    // A unit that takes no data for the receive time-out fails the send: the
    // session must not hang on a unit that keeps the connection but stops
    // reading.
    // The line feed goes into the converted text's own buffer (no second
    // copy of the line).
    QByteArray line = text.toUtf8();
    line.append('\n');
    m_socket->sendBytes(line, m_recvTimeoutMs());
    LastSocketError = m_socket->lastError();
    // A time-out still sets LastSocketError but is not reported. Only other errors log, ask for
    // the end and beep.
    if (LastSocketError > 0 && LastSocketError != TBlockSocket::ErrTimedOut) {
        if (m_reports.log)
            m_reports.log(QStringLiteral("Send error: ") + QString::number(LastSocketError) + u'\t'
                          + m_socket->lastErrorText());
        if (m_reports.endWanted)
            m_reports.endWanted();
        if (m_reports.beep)
            m_reports.beep();
    }
}

void ScpiLink::ReceiveReply(QString &reply, QByteArray *raw)
{
    QByteArray bytes;
    QString errText;
    if (m_socket) {
        bytes = m_socket->recvPacket(m_recvTimeoutMs());
        LastSocketError = m_socket->lastError();
        errText = m_socket->lastErrorText();
    } else {
        LastSocketError = TBlockSocket::ErrNotConnected;
        errText = TBlockSocket::errorText(LastSocketError);
    }
    // Every failure, time-outs included, raises RecvErrorCount and marks TimeoutShown, so the next
    // success reports the recovery. A time-out returns before the log and beep. Other errors ask
    // for the end once the run reaches 3: two time-outs and then a reset end the session.
    if (LastSocketError > 0) {
        ++RecvErrorCount;
        TimeoutShown = true;
        reply.clear();
        if (LastSocketError == TBlockSocket::ErrTimedOut) {
            if (m_reports.receiveTimeout)
                m_reports.receiveTimeout(true);
            return;
        }
        if (m_reports.log)
            m_reports.log(QStringLiteral("Recv error: ") + QString::number(LastSocketError) + u'\t' + errText);
        if (m_reports.beep)
            m_reports.beep();
        // A peer that has closed will not come back: ask for the end at once.
        if ((RecvErrorCount > 2 || (m_socket && m_socket->peerClosed())) && m_reports.endWanted)
            m_reports.endWanted();
        return;
    }
    // A success resets the failure run and counts the bytes. It clears the time-out indicator only
    // if a failure had set it.
    RecvErrorCount = 0;
    RxByteCount += bytes.size();
    if (raw)
        *raw = bytes;
    reply = SessionParse::ReplyText(bytes);
    if (TimeoutShown) {
        if (m_reports.receiveTimeout)
            m_reports.receiveTimeout(false);
        TimeoutShown = false;
    }
}

std::int32_t ScpiLink::CheckPsuError()
{
    // Stale bytes read here cannot be taken for the "syst:err?" reply that follows.
    readRaw(2);   // whatever is still arriving is discarded
    SendCommand(QStringLiteral("syst:err?"));
    QString reply;
    ReceiveReply(reply);
    const std::int32_t code = SessionParse::ErrorCodeOf(reply);
    if (code != 0 && m_reports.log)
        m_reports.log(QStringLiteral("PSU ERROR: ") + reply);
    // deviceError is called for code 0 too, so a listener can clear an error it showed earlier.
    if (m_reports.deviceError)
        m_reports.deviceError(code);
    return code;
}

bool ScpiLink::Query(const QString &q, QString &reply, bool pauseBefore)
{
    if (pauseBefore)
        pause(2);
    SendCommand(q);
    ReceiveReply(reply);
    // A failed receive and an empty reply from the unit both give false.
    return !reply.isEmpty();
}
