// The main window: the unit's front panel.
//
// The shell (frontp.cpp, frontp_shell.cpp) holds the frame, the menus, the
// layouts, the close path and the front-event dispatch (WMFrontEvent). The
// work behind most events is done by methods declared below and implemented
// in the files of their areas; methods whose area is not built yet have empty
// bodies in frontp_pending.cpp.
#pragma once

#include "core/router.h"

#include <QMainWindow>

namespace Ui { class TPsuFrontpF; }

class QFileDialog;
class QSessionManager;
class QTimer;

// The maker's web page (menu item ulvoMN shows and opens it).
extern const char *const MakerWebAddress;
// Filter of the program-file dialogs.
extern const char *const ProgramFileFilter;

// Size of the wide layout, remembered when the user returns to the narrow one.
extern std::int32_t WideWidth;
extern std::int32_t WideHeight;

class TPsuFrontpF : public QMainWindow, public MessageReceiver
{
    Q_OBJECT
public:
    explicit TPsuFrontpF(QWidget *parent = nullptr);
    ~TPsuFrontpF() override;

    // Components are reached directly, as the rest of the program does.
    Ui::TPsuFrontpF *ui;

    // Components the form description cannot hold.
    QTimer *HlavnyCasovac = nullptr;      // main timer, 100 ms, off until FE_START_TIMER
    QFileDialog *SaveDialog1 = nullptr;   // program files
    QFileDialog *OpenDialog1 = nullptr;

    void handleMessage(int msg, qintptr wParam, qintptr lParam) override;
    void WMFrontEvent(int code, qintptr lParam);
    // The operation that does the whole work of a front event, for the events
    // that need nothing else; nullptr for the others.
    using Operation = void (TPsuFrontpF::*)();
    static Operation FrontEventOperation(int code);

    // ---- Shell ------------------------------------------------------------
    // Connection state: the Tag of connectmi (2 not connected, 1 connected).
    int ConnectTag() const;
    bool IsConnected() const { return ConnectTag() == 1; }
    // The status bar frontstb: one plain text line.
    void SetStatusText(const QString &text);
    QString StatusText() const;
    // Client area (without the menu bar; the status bar included).
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    int StatusBarHeight() const;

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
    static QString GetVendorNameHook();
    void ShowConnected();
    void ShowDisconnected();
    void Button1Click();

    // ---- Displays, statistics, status (frontp_displays.cpp) ----------------
    void UpdateDisplays(bool withTexts, int cycleMs);
    void clearstatmnClick();
    void cur_filter_mnClick();
    void runpanClick();
    void ShowWebStatus();                 // FE_WEB_STATUS: psuwebinfl := WebStatusText
    int LastCycleMs = 0;

    // ---- Device capabilities and information (frontp_caps.cpp) -------------
    void ApplyDeviceCapabilities();

    // ---- Manual control (frontp_manual.cpp) --------------------------------
    void SendSetpoints(bool slow);
    void FormShowManual();                // first part of FormShow: edits, bars, output frame hint
    void SetOutputPanelColour(Colour c);  // outpan colour (output check notices)
    void OutputToggleOff();               // uncheck the output toggle (output limit)
    void singlemeasuremnClick();
    void animateMNClick();
    void OutputMNClick();
    void nastprudExecute();
    void nastvoltExecute();
    void nastwattExecute();
    void manualmodeaExecute();
    void nastavnegiExecute();
    void nastavnegwExecute();

    // ---- Digital outputs, relays, sink options (frontp_io.cpp) -------------
    void FormCreateInputs();              // input items of outsgb/alloutsgb at creation

    // ---- Main timer, start picture, colour bar, About ----------------------
    void HlavnyCasovacTimer();
    void DrawStartPicture();
    void UpdateColorBar();
    void ShowAbout();

    // ---- Graph controls ----------------------------------------------------
    void ClerGraphMNClick();
    void voltcvisMNClick();
    void currcvisMNClick();
    void powcvisMNClick();
    void rescvisMNClick();
    void graphtimevisMNClick();
    void fixedscalemnClick();
    void adaptfixmnClick();
    void GraphUpdate();                   // FE_GRAPH_SAMPLE: redraw the graph

    // ---- Device programs panel ---------------------------------------------
    void UpdateSequencerButtons();
    void ShowSequencerStep(int step);     // FE_SEQ_STEP: hint of seqrunb
    void ShowSequencerCatalog();          // FE_SEQ_CATALOG: SeqCB items and text
    void FormShowSequencer();             // place seqbpan around seqrunb

    // ---- Macros ------------------------------------------------------------
    void ShowMacroReply();                // FE_MACRO_REPLY
    void ShowMacroDone();                 // FE_MACRO_DONE
    void ClearMacroMemo();
    void CreateMacroButtons();

    // ---- Computer-side program, grids, settings, program files -------------
    void ProgramTick();
    void statstopmenuClick();
    void restartmClick();
    void setactualmnClick();
    void TimingGridToArray();
    void CurveGridToArray();
    void LoadSettings();
    void SaveSettings();
    void readtimingmnClick();
    void savetimesmnClick();
    void saveasmnClick();

    // ---- Recording ---------------------------------------------------------
    int SaveMeasurements();               // hand the samples to the file writer
    void outindpanClick();
    void WaitForMeasurementWriters(int ms);   // at program end, events processed

    // ---- Discovery ---------------------------------------------------------
    void OpenDiscoveryWindow();           // create it when hDiscovery is 0, show it
    void HideDiscoveryWindow();
    void DiscoverySearch();               // its search button's click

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
    void setConnectTag(int tag);
    void labelNotice(const QString &text, Colour c);
    void waitForProgramEnd();

    ReceiverRegistration m_registration;   // hMain
    int m_lastClientHeight = 0;   // LastClientHeight
    bool m_closing = false;       // the close path is running
    bool m_closed = false;        // the close path has finished
    bool m_shownOnce = false;
    bool m_reshowing = false;   // shown again after a change of the window's flags
    int m_clientHeightWanted = 0;
};
