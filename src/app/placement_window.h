// The hidden placement window and small dialogue helpers shared by windows.
//
// Placement among running instances: every instance's placement window
// listens on a local socket named "UlvoVexPSU_msgw_tmp-<pid>" in the user's
// runtime folder. A new instance whose position was not fixed on the command
// line asks each of the others (without waiting: the answers come through the
// event loop). An asked instance moves its main window to the top edge (and
// to left 20 while it has heard of no peer) and answers with its main
// window's left edge, which reaches the asking main window as
// FE_PEER_POSITION. Within one process the same request is the message
// WM_PLACEMENT, whose lParam is the asking main window's handle.
#pragma once

#include "core/router.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLocalServer;
class QLocalSocket;
class TWUlvoMsg;

// The program's placement window (nullptr while there is none).
extern TWUlvoMsg *WUlvoMsg;

class TWUlvoMsg : public QWidget, public MessageReceiver
{
    Q_OBJECT
public:
    // The program's placement window: its main window is PsuFrontpF (hMain),
    // its socket is named after the process id (none on the offscreen
    // platform).
    explicit TWUlvoMsg(QWidget *parent = nullptr);
    // A placement window for the given main window and handle, its socket
    // named with instanceKey (several instances in one process).
    TWUlvoMsg(QWidget *mainWindow, Handle mainHandle, const QString &instanceKey, QWidget *parent = nullptr);
    ~TWUlvoMsg() override;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMPlacement(qintptr lParam);

    // Moves the own main window for a peer that asks (top 1; left 20 while
    // Windows.PeerLeft is 0; kept on the screen). Returns the left edge to answer,
    // nothing when the position is fixed (no move, no answer).
    std::optional<int> PlaceForPeer();

    // Asks every other running instance for its position.
    void AskPeers();

    Handle handle() const { return m_registration.handle(); }
    // Full path of this instance's socket; empty when it is not listening.
    QString serverPath() const;

    // Folder of the instances' sockets (the user's runtime folder).
    static QString SocketFolder();
    static constexpr int AnswerTimeoutMs = 2000;

private:
    void FormCreate();
    void FormDestroy();
    QWidget *ownMain() const;
    Handle ownHandle() const;
    void startServer();
    void serveConnection(QLocalSocket *socket);
    void askPeer(const QString &path);

    bool m_useGlobals = true;
    QPointer<QWidget> m_mainWindow;
    Handle m_mainHandle = 0;
    QString m_instanceKey;
    ReceiverRegistration m_registration;
    QLocalServer *m_server = nullptr;
};
