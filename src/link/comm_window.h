// The communication window: connection, raw SCPI console, log, session modes,
// and the dispatch of communication commands with their composers.
#pragma once

#include "core/router.h"
#include "link/web_status.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace Ui {
class Tpsucomf;
}
class TClntTcpTh;
class Tpsucomf;
class QLineEdit;

// The program's communication window (nullptr while there is none).
extern Tpsucomf *psucomf;

// The running session, none when no session was started or after a
// disconnect (the thread frees itself when it ends). GUI thread only.
extern QPointer<TClntTcpTh> CommThread;

class Tpsucomf : public QMainWindow, public MessageReceiver
{
    Q_OBJECT
public:
    explicit Tpsucomf(QWidget *parent = nullptr);
    ~Tpsucomf() override;

    // Components of the form; other windows use the methods below.
    Ui::Tpsucomf *ui;

    // What this window needs of the others, installed by the application
    // layer (app/wiring). Unset hooks do nothing.
    struct Hooks {
        // "Save Program Configuration": the main window writes the settings.
        std::function<void()> SaveSettings;
        // Connect and disconnect put the title into the main window's caption.
        std::function<void(const QString &)> SetMainTitle;
    };
    Hooks hooks;

    // The unit's address and port as the edits hold them.
    QString HostText() const;
    void SetHostText(const QString &text);
    QString PortText() const;
    void SetPortText(const QString &text);
    // The "connect at start" item.
    bool AutoConnectChecked() const;
    void SetAutoConnectChecked(bool on);
    // The other ticks the settings file keeps: "Restart program at End",
    // fast mode and the web status. Setting a tick runs no handler (the fast
    // mode itself follows CC_FAST_MODE_ON).
    bool RestartAtEndChecked() const;
    void SetRestartAtEndChecked(bool on);
    bool FastModeChecked() const;
    void SetFastModeChecked(bool on);
    bool WebStatusChecked() const;
    void SetWebStatusChecked(bool on);
    // Font family of the log (the settings' monospace font).
    void SetLogFontFamily(const QString &family);
    // The items a P150/P300 unit cannot serve (pulses, front-panel highlight,
    // interface cards).
    void EnableFullModelItems(bool on);

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMCommCommand(int code, qintptr lParam);

    // One time-stamped entry at the end of the log ("yymmdd-hhnnss " + text);
    // the log keeps 201 lines. GUI thread only.
    void AddLog(const QString &text);
    // Lines the log holds.
    int LogLineCount() const;

    void connectbClick();
    void disconnectbClick();
    void sendbClick();
    void fastmodecbClick();

    // Composers: build the SCPI line from the shared state into the mailbox
    // and log it as "SEND> " + line.
    void SendSetpoints();
    void SendNegativeSetpoints();
    void SendDigitalOutputs();
    void SendIsoRelays();
    void SendPowerSinkSettings();
    void SelectProgram(qintptr action);
    void SetSequenceState(qintptr action);

    // For a writer that needs two commands sent: processes events until the
    // running session has taken the request now in the mailbox, at most
    // timeoutMs. True when it was taken (or nothing is waiting); false when
    // no session runs or the time ran out.
    bool WaitForCommandTaken(int timeoutMs = 1500);

    // Reader of the unit's web status page (started by CC_WEB_STATUS: one
    // request to the address edit's host at the settings' WebPort, nothing
    // for a PSC-ETH unit) and the release of its socket at disconnect. The
    // result lands in Web.WebStatusText, WebIndicators (kept when the
    // request failed) and WebError, then FE_WEB_STATUS goes to the main
    // window; the reader's log lines go to this window's log.
    void StartWebStatus();
    void ReleaseWebStatusSocket();
    WebStatusReader &WebReader();

    // Opens the unit's own web page through the desktop's URL handler.
    void openpsuwebpMNClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void wireMenu();
    void wireAdjustment();
    void saveveryedEnter();
    void AddGraphDelayEnter();
    void limitEditExit(QLineEdit *edit);
    void clearLog();
    void MenuItem8Click();
    void saveccfgmnClick();
    // Writes the mailbox and remembers what was written.
    void queueRequest(int request, int source);
    void rememberRequest(int source);
    void queueText(int request, const QString &text, int source, bool logIt = true);
    // A composed line for the session's I/O or sink state: queued while a
    // session runs (online or not), otherwise logged as not sent.
    void queueStateLine(const QString &line, int source);
    bool sessionRuns() const;
    // The request now in the mailbox still waits for the session and was
    // written by one of these command codes.
    bool pendingFrom(std::initializer_list<int> sources) const;

    ReceiverRegistration m_registration;
    std::unique_ptr<WebStatusReader> m_webReader;   // made by the first request
    int m_lastRequest = CMD_NONE;
    QString m_lastText;
    int m_lastSource = -1;
};
