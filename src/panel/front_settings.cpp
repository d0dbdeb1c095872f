// The settings file of the main window: loading at start-up, saving on request.
#include "panel/front_settings.h"

#include "core/application.h"
#include "core/delay.h"
#include "core/dialogs.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_program.h"
#include "panel/front_program_files.h"
#include "panel/front_window.h"
#include "program/program_engine.h"
#include "program/program_file.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMetaObject>

namespace {

const char *const ProgramFromSettings = "Program loaded from Program configuration...";

} // namespace

FrontSettings::FrontSettings(TPsuFrontpF *window) : QObject(window), WriteOut(WriteStdout), w(window)
{
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
void FrontSettings::LoadSettings()
{
    auto *ui = w->ui;
    w->Files->ShowProgramName(QString::fromLatin1(ProgramFromSettings));

    SettingsFile s;
    const SettingsStore::LoadResult loaded =
        SettingsStore::load(Folders.ConfigDir, s, SettingsFonts::detectMonospaceFont(QFontDatabase::families()));
    m_loaded = s;

    // [Device]
    if (psucomf) {
        psucomf->SetHostText(s.Address);
        psucomf->SetPortText(s.Port);
    }
    for (int i = 0; i < SettingsFile::InitStringCount; ++i)
        Settings.InitString[static_cast<size_t>(i)] = s.InitString[static_cast<size_t>(i)];
    Settings.ResetOnConnect = s.ResetOnConnect;
    Settings.StopSequenceAtDisconnect = s.StopSequenceAtDisconnect;
    Settings.SearchOnShow = s.DoDiscoveryAfterShow;
    Settings.ConfigAccessCode = s.ConfigAccessCode;
    if (psucomf) {
        psucomf->SetRestartAtEndChecked(s.RestartProgramAtEnd);
        psucomf->SetFastModeChecked(s.FastMode);
    }
    ui->cur_filter_mn->setChecked(s.CurrentFilter);
    if (psucomf) {
        psucomf->SetAutoConnectChecked(s.ConnectAutomatically);
        psucomf->SetWebStatusChecked(s.GetWebStatus);
    }
    Settings.WebPort = s.WebPort;
    Settings.Pud2Title = s.PUD2Title;
    Session.CurrentFilter = ui->cur_filter_mn->isChecked();
    if (psucomf && psucomf->FastModeChecked())
        Router::postComm(CC_FAST_MODE_ON);
    Settings.SaveMeasEvery = s.SaveMeasEvery;
    Session.GraphAddEvery = s.GraphAddEvery;

    // [Output]; the measuring delay is held within its bounds.
    Settings.OutputCheck = s.OutputCheck;
    Settings.CheckResOn = s.CheckRES;
    Settings.CheckPowOn = s.CheckPOW;
    Settings.CheckVoltOn = s.CheckVOLT;
    Settings.CheckAmpOn = s.CheckAMP;
    Settings.CheckDelay = s.MeasDelay;
    Settings.ResMin = s.ResMIN;
    Settings.ResMax = s.ResMAX;
    Settings.PowMin = s.PowMIN;
    Settings.PowMax = s.PowMAX;
    Settings.VoltMin = s.VoltMIN;
    Settings.VoltMax = s.VoltMAX;
    Settings.AmpMin = s.AmpMIN;
    Settings.AmpMax = s.AmpMAX;
    Settings.CheckSetVolt = s.SetVolt;
    Settings.CheckSetAmp = s.SetAMP;

    // [Program]
    ui->vatittlemn->setChecked(s.TaskbarVAW);
    ui->OnOutpuClearStatMN->setChecked(s.OnOutClearStat);
    ui->ShortDisplayMN->setChecked(s.LessDigits);
    Settings.DirForSN = s.DirForSN;
    EnableSearchPSU = s.EnableSearchPSU;
    EnableComm = s.EnableComm;
    EnableAllowFirewall = s.EnableAllowFirewall;
    Settings.DisableColorBySN = s.DisableColorBySN;
    if (s.WideWindow)
        Router::postFront(FE_WIDE_LAYOUT);
    Settings.DefaultWatt = s.DefaultWatt;
    Settings.DefNegWatt = s.DefNegWatt;
    Settings.DefNegAmp = s.DefNegAmp;
    DisplaysFontSize = s.DisplaysFontSize;

    // The monospace font, and the start of the standard-output line.
    Settings.MonospaceFont = s.MonospaceFont;
    if (WriteOut)
        WriteOut(SettingsFonts::detectionText(DisplaysFontSize, Settings.MonospaceFont));

    // The computer-side program, only from a file that exists.
    if (loaded.exists && loaded.readable) {
        w->Program->ReplaceProgram(ProgramFormat::read(loaded.document));
        w->SetStatusText(SettingsStore::loadedText(SettingsStore::filePath(Folders.ConfigDir), loaded));
    }

    // [Macro]
    for (int i = 1; i <= SettingsFile::MacroCount; ++i) {
        Settings.MacroCaptions[static_cast<size_t>(i)] = s.Caption[static_cast<size_t>(i)];
        Settings.MacroCommands[static_cast<size_t>(i)] = s.Command[static_cast<size_t>(i)];
    }

    // The grids show the records; the step holding the clock is applied.
    w->Program->ProgramTick();

    ui->SearchPSuMN->setEnabled(EnableSearchPSU);
    ui->commmn->setEnabled(EnableComm);
    ui->allowinfirewallMN->setEnabled(EnableAllowFirewall);

    applyFonts(Settings.MonospaceFont);
    fitDisplayFont();

    if (!loaded.readable) {
        // The program goes on with the defaults; the user learns why once
        // the windows are up (a save is refused until the file can be read).
        const QString text = loaded.error;
        QMetaObject::invokeMethod(qApp, [text] { ShowWarningBox(text); }, Qt::QueuedConnection);
    }
}

void FrontSettings::applyFonts(const QString &family)
{
    // An empty name keeps the toolkit's font.
    if (family.isEmpty())
        return;
    auto *ui = w->ui;
    auto setFamily = [&family](QWidget *widget) {
        if (!widget)
            return;
        QFont f = widget->font();
        f.setFamily(family);
        widget->setFont(f);
    };
    for (QWidget *widget : {static_cast<QWidget *>(ui->psuwebinfl), static_cast<QWidget *>(ui->psustatusl),
                            static_cast<QWidget *>(ui->sruntime), static_cast<QWidget *>(ui->psuinfost),
                            static_cast<QWidget *>(ui->frontstb->label()), static_cast<QWidget *>(ui->statv),
                            static_cast<QWidget *>(ui->stata), static_cast<QWidget *>(ui->statr),
                            static_cast<QWidget *>(ui->statp), static_cast<QWidget *>(ui->MacroMe)})
        setFamily(widget);
    if (psucomf)
        psucomf->SetLogFontFamily(family);
}

void FrontSettings::fitDisplayFont()
{
    auto *ui = w->ui;
    QFont f = ui->stata->font();
    QString tail;
    const int size = SettingsFonts::fitDisplayFontSize(DisplaysFontSize, ui->stata->height(),
                                                       [&f](int points) {
                                                           f.setPointSize(points);
                                                           return QFontInfo(f).pixelSize();
                                                       },
                                                       &tail);
    if (WriteOut)
        WriteOut(tail + QLatin1Char('\n'));
    for (QLabel *l : {ui->stata, ui->statv, ui->statr, ui->statp}) {
        QFont lf = l->font();
        lf.setPointSize(size);
        l->setFont(lf);
    }
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------
SettingsFile FrontSettings::CurrentSettings() const
{
    auto *ui = w->ui;
    SettingsFile s = m_loaded;

    // [Device]
    if (psucomf) {
        s.Address = psucomf->HostText();
        s.Port = psucomf->PortText();
        s.RestartProgramAtEnd = psucomf->RestartAtEndChecked();
        s.FastMode = psucomf->FastModeChecked();
        s.ConnectAutomatically = psucomf->AutoConnectChecked();
        s.GetWebStatus = psucomf->WebStatusChecked();
    }
    for (int i = 0; i < SettingsFile::InitStringCount; ++i)
        s.InitString[static_cast<size_t>(i)] = Settings.InitString[static_cast<size_t>(i)];
    s.ResetOnConnect = Settings.ResetOnConnect;
    s.StopSequenceAtDisconnect = Settings.StopSequenceAtDisconnect;
    s.CurrentFilter = ui->cur_filter_mn->isChecked();
    s.WebPort = Settings.WebPort;
    s.PUD2Title = Settings.Pud2Title;
    s.DoDiscoveryAfterShow = Settings.SearchOnShow;
    s.SaveMeasEvery = Settings.SaveMeasEvery;
    s.GraphAddEvery = Session.GraphAddEvery;

    // [Program]
    s.TaskbarVAW = ui->vatittlemn->isChecked();
    s.OnOutClearStat = ui->OnOutpuClearStatMN->isChecked();
    s.LessDigits = ui->ShortDisplayMN->isChecked();
    s.DirForSN = Settings.DirForSN;
    s.DisableColorBySN = Settings.DisableColorBySN;
    s.EnableSearchPSU = EnableSearchPSU;
    s.EnableComm = EnableComm;
    s.EnableAllowFirewall = EnableAllowFirewall;
    s.WideWindow = Windows->WideLayout;
    s.MonospaceFont = Settings.MonospaceFont;
    s.DisplaysFontSize = DisplaysFontSize;
    s.DefaultWatt = Settings.DefaultWatt;
    s.DefNegWatt = Settings.DefNegWatt;
    s.DefNegAmp = Settings.DefNegAmp;

    // [Output]
    s.OutputCheck = Settings.OutputCheck;
    s.CheckRES = Settings.CheckResOn;
    s.CheckPOW = Settings.CheckPowOn;
    s.CheckVOLT = Settings.CheckVoltOn;
    s.CheckAMP = Settings.CheckAmpOn;
    s.MeasDelay = Settings.CheckDelay;
    s.ResMIN = Settings.ResMin;
    s.ResMAX = Settings.ResMax;
    s.PowMIN = Settings.PowMin;
    s.PowMAX = Settings.PowMax;
    s.VoltMIN = Settings.VoltMin;
    s.VoltMAX = Settings.VoltMax;
    s.AmpMIN = Settings.AmpMin;
    s.AmpMAX = Settings.AmpMax;
    s.SetVolt = Settings.CheckSetVolt;
    s.SetAMP = Settings.CheckSetAmp;

    // [Macro]
    for (int i = 1; i <= SettingsFile::MacroCount; ++i) {
        s.Caption[static_cast<size_t>(i)] = Settings.MacroCaptions[static_cast<size_t>(i)];
        s.Command[static_cast<size_t>(i)] = Settings.MacroCommands[static_cast<size_t>(i)];
    }
    return s;
}

void FrontSettings::SaveSettings()
{
    // A program with an empty V or A cell is not written anywhere.
    if (!w->Program->CheckForSave())
        return;
    const ProgramRecords &program = w->Program->Engine().records();
    const SettingsStore::SaveResult result = SettingsStore::save(
        Folders.ConfigDir, CurrentSettings(), [&program](IniDocument &doc) { ProgramFormat::write(doc, program); });
    if (!result.ok) {
        ShowWarningBox(result.error);
        return;
    }
    w->SetStatusText(result.status);
    w->ui->frontstb->repaint();
    Delay(10);
}
