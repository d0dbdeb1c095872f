/*
 * Lets instances of the program line up their main windows over local sockets. Each instance
 * listens on a user-only local server named after the caption and an instance key, in the runtime
 * folder. A request PLACEMENT moves the instance's main window (PlaceForPeer) and is answered with
 * LEFT and its x. Unless positions are fixed, a new instance asks every other socket file and
 * posts each answer to its own main window as FE_PEER_POSITION. WM_PLACEMENT, delivered through
 * the Router, takes the same path and answers by message instead.
 */
#include "app/placement_window.h"

#include "core/theme.h"
#include "panel/front_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <sys/types.h>

// Set only by an instance whose m_useGlobals is set, and cleared in FormDestroy only while it
// still points at that instance.
TWUlvoMsg *WUlvoMsg = nullptr;

namespace {

const QString PlacementCaption = QStringLiteral("UlvoVexPSU_msgw_tmp");
constexpr char RequestLine[] = "PLACEMENT\n";
constexpr char AnswerPrefix[] = "LEFT ";
// The longest line accepted, not counting its line feed.
constexpr qint64 MaxLineLength = 64;

// A complete line from the socket's buffer (without the line feed), or
// nothing while it is incomplete. An over-long line gives an empty result and
// sets tooLong.
std::optional<QByteArray> readLine(QLocalSocket *socket, bool &tooLong)
{
    tooLong = false;
    // Without a line feed, more than 64 buffered bytes can never become an acceptable line, so the
    // caller drops the connection.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxLineLength)
            tooLong = true;
        return std::nullopt;
    }
    // Reading at most 65 bytes lets a 64-character line and its feed through. A longer line comes
    // back without the feed and is refused.
    QByteArray line = socket->readLine(MaxLineLength + 1);
    if (!line.endsWith('\n')) {
        tooLong = true;
        return std::nullopt;
    }
    line.chop(1);
    return line;
}

std::optional<int> parseAnswer(const QByteArray &line)
{
    if (!line.startsWith(AnswerPrefix))
        return std::nullopt;
    const char *begin = line.constData() + qstrlen(AnswerPrefix);
    const char *end = line.constData() + line.size();
    int value = 0;
    // from_chars takes a leading minus, so "LEFT -5" gives -5. "LEFT 12x", "LEFT +5" and "LEFT "
    // are refused, because ptr must reach the end and the number must not be empty.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    // Window coordinates of X11 are 16-bit; anything else is garbage.
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return value;
}

// The process id in a socket name "<caption>-<pid>[-...]", 0 when none.
qint64 pidOfSocket(const QString &fileName)
{
    // The caption and its hyphen are skipped and only ASCII digits are taken. For example,
    // "UlvoVexPSU_msgw_tmp-4242-x" gives 4242, and a name without digits there gives 0.
    const QString rest = fileName.mid(PlacementCaption.size() + 1);
    qsizetype n = 0;
    while (n < rest.size() && rest.at(n).isDigit() && rest.at(n).unicode() < 128)
        ++n;
    bool ok = false;
    const qint64 pid = rest.left(n).toLongLong(&ok);
    return ok ? pid : 0;
}

bool processGone(qint64 pid)
{
    // A pid beyond pid_t's range counts as gone, and a pid of 0 or less counts as alive, so its
    // file is kept. Signal 0 only probes the process, and only ESRCH means it does not exist.
    if (pid <= 0 || pid > 0x7fffffff)
        return pid > 0;
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

}   // namespace

// Leaves m_useGlobals at its default and keys the socket name by this process's id.
TWUlvoMsg::TWUlvoMsg(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_instanceKey(QString::number(QCoreApplication::applicationPid()))
{
    FormCreate();
}

// WUlvoMsg, hPlacement, PsuFrontpF and hMain are not used by this form, and the offscreen check in
// FormCreate does not apply to it.
TWUlvoMsg::TWUlvoMsg(QWidget *mainWindow, Handle mainHandle, const QString &instanceKey, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_useGlobals(false),
      m_mainWindow(mainWindow), m_mainHandle(mainHandle), m_instanceKey(instanceKey)
{
    FormCreate();
}

TWUlvoMsg::~TWUlvoMsg()
{
    FormDestroy();
}

void TWUlvoMsg::FormCreate()
{
    setWindowTitle(PlacementCaption);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setEnabled(false);
    // Only an instance with m_useGlobals set also publishes its handle in hPlacement.
    m_registration.registerReceiver(this, m_useGlobals ? &hPlacement : nullptr);
    if (m_useGlobals)
        WUlvoMsg = this;
    if (!Windows->PositionFixed)
        Router::postMessage(ownHandle(), WM_FRONT_EVENT, FE_PLACEMENT_ACK, 0);
    // Windows of the offscreen platform are on no screen that instances
    // share: the program neither asks nor answers there (so runs under test
    // never move each other's windows, nor a user's).
    if (m_useGlobals && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // The server must exist before AskPeers, which skips its own file by the server's name and
    // asks nobody without a server.
    startServer();
    if (!Windows->PositionFixed)
        AskPeers();
}

void TWUlvoMsg::FormDestroy()
{
    m_registration.release();
    if (m_useGlobals && WUlvoMsg == this)
        WUlvoMsg = nullptr;
    // Sockets go first, without their handlers, so that nothing reaches
    // this half-destroyed window; closing the server removes its file.
    const auto sockets = findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly);
    for (QLocalSocket *s : sockets) {
        // Deleting the socket also cancels its timeout timer, because the socket is that timer's
        // context.
        s->disconnect();
        s->abort();
        delete s;
    }
    // The server stays a child and is deleted along with the widget.
    if (m_server) {
        m_server->disconnect();
        m_server->close();
    }
}

QWidget *TWUlvoMsg::ownMain() const
{
    if (m_useGlobals)
        return PsuFrontpF;
    return m_mainWindow.data();
}

Handle TWUlvoMsg::ownHandle() const
{
    return m_useGlobals ? Handle(hMain) : m_mainHandle;
}

void TWUlvoMsg::handleMessage(int msg, qintptr wParam, qintptr lParam)
{
    Q_UNUSED(wParam);
    if (msg == WM_PLACEMENT)
        WMPlacement(lParam);
}

void TWUlvoMsg::WMPlacement(qintptr lParam)
{
    // Posts nothing when PlaceForPeer declines, that is, when the position is fixed or there is no
    // main window. lParam is the handle that the position goes back to.
    if (const std::optional<int> left = PlaceForPeer())
        Router::postMessage(static_cast<Handle>(lParam), WM_FRONT_EVENT, FE_PEER_POSITION, *left);
}

std::optional<int> TWUlvoMsg::PlaceForPeer()
{
    if (Windows->PositionFixed)
        return std::nullopt;
    QWidget *main = ownMain();
    if (!main)
        return std::nullopt;
    // With PeerLeft 0 the main window goes to x 20; otherwise it keeps its x. y is set to 1, and
    // ClampToScreen may shift both. The answer is the x after the move.
    const QPoint wanted(Windows->PeerLeft == 0 ? 20 : main->x(), 1);
    main->move(ClampToScreen(main, wanted));
    return main->x();
}

QString TWUlvoMsg::SocketFolder()
{
    // Empty when Qt finds no runtime folder. startServer then opens nothing, and AskPeers asks
    // nobody.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString TWUlvoMsg::serverPath() const
{
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

void TWUlvoMsg::startServer()
{
    const QString folder = SocketFolder();
    if (folder.isEmpty())
        return;
    // For example, <runtime folder>/UlvoVexPSU_msgw_tmp-4242 for instance key 4242.
    const QString path = folder + QLatin1Char('/') + PlacementCaption + QLatin1Char('-') + m_instanceKey;
    m_server = new QLocalServer(this);
    // Only the same user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The name carries this process's id: a file of that name was left by an
    // earlier process and is stale.
    QLocalServer::removeServer(path);
    // On failure m_server stays null, and this instance neither answers nor asks.
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Every pending connection is drained, since one signal may stand for several.
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serveConnection(socket);
    });
}

void TWUlvoMsg::serveConnection(QLocalSocket *socket)
{
    socket->setParent(this);
    // Each connection lives at most AnswerTimeoutMs. The socket is the timer's context, so a
    // socket deleted earlier cancels the timer.
    QTimer::singleShot(AnswerTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Runs on each readyRead. A partial line just waits for more data.
    auto serve = [this, socket] {
        if (socket->state() != QLocalSocket::ConnectedState)
            return;
        bool tooLong = false;
        const std::optional<QByteArray> line = readLine(socket, tooLong);
        if (tooLong) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (!line)
            return;
        // Only the exact line PLACEMENT is answered, for example with "LEFT 20" and a feed.
        // disconnectFromServer still writes out pending data before it closes.
        if (*line + '\n' == RequestLine) {
            if (const std::optional<int> left = PlaceForPeer())
                socket->write(AnswerPrefix + QByteArray::number(*left) + '\n');
        }
        // No answer when the position is fixed or the request is unknown.
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, serve);
    // Data may already be buffered before the handler is connected, and readyRead would not be
    // emitted again for it.
    if (socket->bytesAvailable() > 0)
        serve();
}

void TWUlvoMsg::AskPeers()
{
    if (!m_server)
        return;
    const QString own = QFileInfo(m_server->fullServerName()).fileName();
    const QDir folder(SocketFolder());
    // QDir::System is needed to list socket files, which are not regular files.
    const QStringList names = folder.entryList({PlacementCaption + QStringLiteral("-*")},
                                               QDir::System | QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (name != own)
            askPeer(folder.filePath(name));
    }
}

void TWUlvoMsg::askPeer(const QString &path)
{
    auto *socket = new QLocalSocket(this);
    QTimer::singleShot(AnswerTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // The request goes out only once the socket is connected. The timeout also bounds a connect
    // that never completes.
    connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write(RequestLine); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        bool tooLong = false;
        const std::optional<QByteArray> line = readLine(socket, tooLong);
        // An incomplete line waits for more data. An over-long or unparsable line ends the
        // connection without posting a position.
        if (!line && !tooLong)
            return;
        if (line) {
            if (const std::optional<int> left = parseAnswer(*line))
                Router::postMessage(ownHandle(), WM_FRONT_EVENT, FE_PEER_POSITION, *left);
        }
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [socket, path](QLocalSocket::LocalSocketError error) {
        // Nobody listens on the name of a process that has ended: the file
        // is stale (the process did not get to remove it).
        if (error == QLocalSocket::ConnectionRefusedError && processGone(pidOfSocket(QFileInfo(path).fileName())))
            QFile::remove(path);
        // Other errors leave the file in place, and the socket is deleted in every case.
        socket->deleteLater();
    });
    socket->connectToServer(path);
}
