// The main window: the unit's front panel.
//
// The window owns its areas, one class per file pair, each holding its own
// state. An area is given, where the window makes it (FormCreate), the
// widgets of the form it binds (its Widgets, plain pointers), the other
// areas it calls, and of the window itself only what it needs: most take
// the narrow FrontServices (status bar, connection state, task bar, the
// parent of boxes); Capabilities and MainTimer take the window for its
// title, icon, timer and bounds. The form itself is private to the window:
// only front_window*.cpp include ui_PsuFrontpF.h.
//   Displays      displays, statistics, status decoding (front_displays)
//   Capabilities  fitting to the connected unit (front_capabilities)
//   Manual        set-points, slow change, output, keyboard actions (front_manual)
//   IO            digital outputs, relays, sink options (front_io)
//   Discovery     opening and searching in the discovery window (front_discovery)
//   Program       computer-side program: engine, grids, Control menu (front_program)
//   Files         program files of the File menu (front_program_files)
//   Configuration the settings file: LoadSettings, SaveSettings (front_settings)
//   DevicePrograms the unit's stored programs: the Sequencer group (front_device_programs)
//   Macros        the Macro page's buttons and memo (front_macros)
//   MainTimer     the 100 ms timer, start picture, identification bars, About (front_main_timer)
//   Recording     log file lines and measurement files (front_recording)
//   GraphControls what the docked graph draws: traces, scales, clear (front_graph_controls)
// The window itself (front_window.cpp, front_window_shell.cpp) holds the
// frame, the menus of the frame, the layouts, the close path, the connection
// state and the front-event dispatch (WMFrontEvent), which calls the areas;
// front_window_areas.cpp hands each area its widgets.
#pragma once

#include "core/router.h"
#include "panel/front_services.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>

namespace Ui {
class TPsuFrontpF;
}

class FrontCapabilities;
class FrontDevicePrograms;
class FrontDiscovery;
class FrontDisplays;
class FrontGraphControls;
class FrontIO;
class FrontMacros;
class FrontMainTimer;
class FrontManual;
class FrontProgram;
class FrontProgramFiles;
class FrontRecording;
class FrontSettings;
class QSessionManager;
class QTimer;
class TPsuFrontpF;

// The program's main window (nullptr while there is none).
extern TPsuFrontpF *PsuFrontpF;

// The maker's web page (menu item ulvoMN shows and opens it).
extern const char *const MakerWebAddress;

// A file dialog of the window, made when it is first used: a file dialog
// loads its icons and lists its folder as it is made, which the window's
// start need not wait for. What is set before that is kept and applied when
// it is made; from then on the dialog is reached as a QFileDialog.
class ProgramFileDialog
{
public:
    ProgramFileDialog(QWidget *parent, const char *name, QFileDialog::AcceptMode mode, const QString &filter);
    QFileDialog *dialog();   // made on the first call
    QFileDialog *operator->() { return dialog(); }
    operator QFileDialog *() { return dialog(); }
    bool made() const { return !m_dialog.isNull(); }
    // The folder it opens in, and an option: now, or when it is made.
    void setDirectory(const QString &directory);
    void setOption(QFileDialog::Option option, bool on = true);

private:
    QWidget *m_parent;
    QString m_name;
    QFileDialog::AcceptMode m_mode;
    QString m_filter;
    QString m_directory;
    QFileDialog::Options m_options;
    QPointer<QFileDialog> m_dialog;
};

class TPsuFrontpF : public QMainWindow, public MessageReceiver, public FrontServices
{
    Q_OBJECT
    Ui::TPsuFrontpF *ui;   // the form (see form()), made first

public:
    explicit TPsuFrontpF(QWidget *parent = nullptr);
    ~TPsuFrontpF() override;

    // The form's components, for the window's own files and for tests (an
    // area is given the components it binds when it is made).
    Ui::TPsuFrontpF &form() { return *ui; }
    const Ui::TPsuFrontpF &form() const { return *ui; }

    // Components the form description cannot hold.
    QTimer *HlavnyCasovac = nullptr;   // main timer, 100 ms, off until FE_START_TIMER
    ProgramFileDialog SaveDialog1;     // program files
    ProgramFileDialog OpenDialog1;

    // The areas (created with the window, owned by it).
    FrontDisplays *Displays = nullptr;
    FrontCapabilities *Capabilities = nullptr;
    FrontManual *Manual = nullptr;
    FrontIO *IO = nullptr;
    FrontDiscovery *Discovery = nullptr;
    FrontProgram *Program = nullptr;
    FrontProgramFiles *Files = nullptr;
    FrontSettings *Configuration = nullptr;
    FrontDevicePrograms *DevicePrograms = nullptr;
    FrontMacros *Macros = nullptr;
    FrontMainTimer *MainTimer = nullptr;
    FrontRecording *Recording = nullptr;
    FrontGraphControls *GraphControls = nullptr;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMFrontEvent(int code, qintptr lParam);

    // Size of the wide layout, remembered when the user returns to the narrow one.
    std::int32_t WideWidth = 900;
    std::int32_t WideHeight = 580;

    // ---- Shell ------------------------------------------------------------
    // Connection state: the Tag of connectmi (2 not connected, 1 connected);
    // IsConnected() comes with FrontServices.
    int ConnectTag() const override;
    // The status bar frontstb: one plain text line.
    void SetStatusText(const QString &text) override;
    QString StatusText() const;
    // Client area (without the menu bar; the status bar included).
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    int StatusBarHeight() const;
    // The task bar shows the window's title. While "Show Voltage && Current
    // in Taskbar" is ticked, the title and the icon text hold the values;
    // the caption the window holds otherwise (the start-up caption, or one
    // that a session set meanwhile) is kept and returns when it is unticked.
    void ShowTaskbarValues(const QString &text) override;
    QWidget *DialogParent() override { return this; }
    QString Caption() const { return m_caption; }

    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormChangeBounds();
    void FormResize();
    void FormDblClick();
    void narrowMNClick();
    void wideMNClick();
    void staytop_mnClick();
    void vatittlemnClick();
    void tabInfoChange();
    void connectmiClick();
    void commmnClick();
    void SearchPSuMNClick();
    void opendatadirmnClick();
    void ulvoMNClick();
    void exitmnClick();
    void timerinfClick();
    void aboutmnClick();
    void vlastnostiaplikacieQueryEndSession(QSessionManager &manager);
    void AppEndSession();
    // What the desktop's query does, without its session manager.
    void QueryEndSession();
    // The end of the program by a signal (SIGTERM, SIGHUP, SIGINT), this
    // platform's end of the desktop session: the query's and the
    // end-of-session event's steps, the log interval written, the writers
    // waited for, then the event loop ends with 0 (no question, no box).
    void EndSessionBySignal();
    static QString GetVendorNameHook();
    void ShowConnected();
    void ShowDisconnected();
    void Button1Click();
    // The start-up's text on the information page: "Connnect to: " and the
    // host when one is set, otherwise the help text (coloured) on the page
    // brought to the front.
    void ShowInformationText(const QString &host, const QString &helpText);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void bindHandlers();
    void applyLayoutColumn();
    void setMaximizeButton(bool on);
    void reshow();
    // The only writer of the connection state: the member and the item's Tag.
    void setConnectTag(int tag);
    void labelNotice(const QString &text, Colour c);
    void waitForProgramEnd();

    ReceiverRegistration m_registration;   // hMain
    int m_connectTag = 0;                  // the Tag of connectmi (0 until the form sets it)
    int m_lastClientHeight = 0;            // LastClientHeight
    bool m_closing = false;                // the close path is running
    bool m_closed = false;                 // the close path has finished
    bool m_shownOnce = false;
    bool m_reshowing = false;   // shown again after a change of the window's flags
    int m_clientHeightWanted = 0;
    QString m_caption;         // the window's caption apart from the task-bar values
    QString m_taskbarValues;   // the values shown in the title, empty when none
    bool m_writingTaskbarTitle = false;
};
