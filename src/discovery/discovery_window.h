// The discovery window: searches the local network for power supplies,
// lists every unit that answers, hands a found unit's address to the
// communication window, and switches a unit's DHCP on or off or gives it a
// static address.
//
// The window registers with the router as hDiscovery and receives
// WM_DISCOVERY (TDiscoveryF::WMDiscovery). It is created by the main window
// when first needed, shown, hidden by FE_HIDE_DISCOVERY and freed when it
// closes (WA_DeleteOnClose); hDiscovery is 0 while none exists.
//
// Busy: a search (its timer runs) or a network set-up command. While busy
// the Find devices, Enable DHCP and Set static address buttons are disabled,
// a close is refused and becomes pending (the window asks the main window to
// hide it and closes itself when no longer busy), and a further set-up
// command is refused.
#pragma once

#include "core/router.h"
#include "discovery/discovery_hooks.h"
#include "discovery/udp_net.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TDiscoveryF;
}
class QLabel;
class QTimer;
class DiscoveryGrid;
class TDiscoveryF;

// The program's discovery window (nullptr while there is none). Each window
// sets it when created and clears it when it goes (while it still holds it).
extern TDiscoveryF *DiscoveryF;

class TDiscoveryF : public QWidget, public MessageReceiver
{
    Q_OBJECT
public:
    explicit TDiscoveryF(QWidget *parent = nullptr);
    TDiscoveryF(const DiscoveryHooks &hooks, QWidget *parent = nullptr);
    ~TDiscoveryF() override;

    Ui::TDiscoveryF *ui;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMDiscovery(int code, qintptr lParam);
    Handle handle() const { return m_registration.handle(); }

    // Handlers
    void SearchBClick();   // also FE_DISCOVERY_SEARCH
    void DiscoveryTimerTimer();
    void connectbClick();
    void SetDHCPbClick();
    void DisableDHCPbClick();
    void SetStaticAddrBClick();
    void FormDblClick();
    bool FormCloseQuery();

    // Operations of the message method
    void ShowReply();
    void ShowResponseFrom(qintptr ip);
    void LogHexDump();

    DiscoveryGrid *grid() const { return m_grid; }
    QTimer *DiscoveryTimer() const { return m_timer; }
    int SearchTick() const { return m_searchTick; }
    bool ClosePending() const { return m_closePending; }
    bool Searching() const;
    bool CommandRunning() const { return m_commandRunning; }
    QString StatusText() const;
    void SetStatusText(const QString &text);
    TUDPls *ReplyListener() const { return m_listener.get(); }
    TUDPcl *RequestBroadcaster() const { return m_broadcaster.get(); }

    static constexpr int TimerIntervalMs = 100;
    static constexpr int ConnectState_Connected = 1;
    static constexpr int ConnectState_NotConnected = 2;
    // The waits of the Set static address command.
    static constexpr int StaticSwitchWaitMs = 2500;
    static constexpr int StaticCommitWaitMs = 500;
    static constexpr int NextEntryWaitMs = 50;
    // The log keeps its newest lines, as the communication log does (the
    // oldest is dropped while more are held): a flood of replies in the
    // verbose mode, each with its hex dump, cannot make it grow without end.
    static constexpr int MaxLogLines = 201;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Setup { EnableDhcp, DisableDhcp, StaticAddress };

    void FormCreate();
    void FormShow();
    void FormResize();
    void Arrange();
    void StartSearch();
    void FinishSearch();
    void NewBroadcaster();
    void UpdateBusyButtons();
    void ApplyInterfaceMode();
    int AdrListIndex() const;
    void AddLogLine(const QString &text);
    void RunSetup(Setup kind);
    void SetConnectCaption(qintptr state);

    DiscoveryHooks m_hooks;
    DiscoveryGrid *m_grid = nullptr;
    QLabel *m_statusLabel = nullptr;
    QTimer *m_timer = nullptr;
    ReceiverRegistration m_registration;
    std::unique_ptr<TUDPls> m_listener;
    std::unique_ptr<TUDPcl> m_broadcaster;

    int m_searchTick = 0;
    bool m_closePending = false;
    bool m_commandRunning = false;
    quint32 m_staticIp = 0, m_staticMask = 0, m_staticGateway = 0;
    int m_gridDesignHeight = 352;
};
