// The settings file of the main window: loading at start-up, saving on request.
#include "panel/front_settings.h"

#include "core/application.h"
#include "core/delay.h"
#include "core/dialogs.h"
#include "core/router.h"
#include "core/settings_keys.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_program.h"
#include "panel/front_program_files.h"
#include "panel/front_services.h"
#include "program/program_engine.h"
#include "program/program_file.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>

namespace {

const char *const ProgramFromSettings = "Program loaded from Program configuration...";

}   // namespace

FrontSettings::FrontSettings(QObject *parent, FrontServices &services, const Widgets &widgets, FrontProgram &program,
                             FrontProgramFiles &files)
    : QObject(parent), WriteOut(WriteStdout), m_services(services), m_ui(widgets), m_program(program), m_files(files)
{}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
void FrontSettings::LoadSettings()
{
    const Widgets *ui = &m_ui;
    m_files.ShowProgramName(QString::fromLatin1(ProgramFromSettings));

    SettingsFile s;
    const SettingsStore::LoadResult loaded =
        SettingsStore::load(Folders.ConfigDir, s, SettingsFonts::detectMonospaceFont(QFontDatabase::families()));
    m_loaded = s;

    // Every key with a shared variable, as the key table says.
    SettingsKeys::copyToShared(s);

    // The keys that live in the windows' widgets and in this area.
    // [Device]
    if (psucomf) {
        psucomf->SetHostText(s.Address);
        psucomf->SetPortText(s.Port);
        psucomf->SetRestartAtEndChecked(s.RestartProgramAtEnd);
        psucomf->SetFastModeChecked(s.FastMode);
    }
    ui->cur_filter_mn->setChecked(s.CurrentFilter);
    if (psucomf) {
        psucomf->SetAutoConnectChecked(s.ConnectAutomatically);
        psucomf->SetWebStatusChecked(s.GetWebStatus);
    }
    Session.CurrentFilter = ui->cur_filter_mn->isChecked();
    if (psucomf && psucomf->FastModeChecked())
        Router::postComm(CC_FAST_MODE_ON);

    // [Program]
    ui->vatittlemn->setChecked(s.TaskbarVAW);
    ui->OnOutpuClearStatMN->setChecked(s.OnOutClearStat);
    ui->ShortDisplayMN->setChecked(s.LessDigits);
    EnableSearchPSU = s.EnableSearchPSU;
    EnableComm = s.EnableComm;
    EnableAllowFirewall = s.EnableAllowFirewall;
    if (s.WideWindow)
        Router::postFront(FE_WIDE_LAYOUT);
    DisplaysFontSize = s.DisplaysFontSize;

    // The start of the standard-output line: the size and the monospace font.
    if (WriteOut)
        WriteOut(SettingsFonts::detectionText(DisplaysFontSize, Settings.MonospaceFont));

    // The computer-side program, only from a file that exists.
    if (loaded.exists && loaded.readable) {
        m_program.ReplaceProgram(ProgramFormat::read(loaded.document));
        m_services.SetStatusText(SettingsStore::loadedText(SettingsStore::filePath(Folders.ConfigDir), loaded));
    }

    // The grids show the records; the step holding the clock is applied.
    m_program.ProgramTick();

    ui->SearchPSuMN->setEnabled(EnableSearchPSU);
    ui->commmn->setEnabled(EnableComm);
    ui->allowinfirewallMN->setEnabled(EnableAllowFirewall);

    applyFonts(Settings.MonospaceFont);
    fitDisplayFont();

    if (!loaded.readable) {
        // The program goes on with the defaults; the user learns why once
        // the windows are up (a save is refused until the file can be read).
        const QString text = loaded.error;
        QMetaObject::invokeMethod(
            qApp, [text] { ShowWarningBox(text); }, Qt::QueuedConnection);
    }
}

void FrontSettings::applyFonts(const QString &family)
{
    // An empty name keeps the toolkit's font.
    if (family.isEmpty())
        return;
    const Widgets *ui = &m_ui;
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
    const Widgets *ui = &m_ui;
    QFont f = ui->stata->font();
    QString tail;
    const int size = SettingsFonts::fitDisplayFontSize(
        DisplaysFontSize, ui->stata->height(),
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
    const Widgets *ui = &m_ui;
    SettingsFile s = m_loaded;

    // Every key with a shared variable, as the key table says.
    SettingsKeys::copyFromShared(s);

    // The keys that live in the windows' widgets and in this area.
    // [Device]
    if (psucomf) {
        s.Address = psucomf->HostText();
        s.Port = psucomf->PortText();
        s.RestartProgramAtEnd = psucomf->RestartAtEndChecked();
        s.FastMode = psucomf->FastModeChecked();
        s.ConnectAutomatically = psucomf->AutoConnectChecked();
        s.GetWebStatus = psucomf->WebStatusChecked();
    }
    s.CurrentFilter = ui->cur_filter_mn->isChecked();

    // [Program]
    s.TaskbarVAW = ui->vatittlemn->isChecked();
    s.OnOutClearStat = ui->OnOutpuClearStatMN->isChecked();
    s.LessDigits = ui->ShortDisplayMN->isChecked();
    s.EnableSearchPSU = EnableSearchPSU;
    s.EnableComm = EnableComm;
    s.EnableAllowFirewall = EnableAllowFirewall;
    s.WideWindow = Windows->WideLayout;
    s.DisplaysFontSize = DisplaysFontSize;
    return s;
}

void FrontSettings::SaveSettings()
{
    // A program with an empty V or A cell is not written anywhere.
    if (!m_program.CheckForSave())
        return;
    const ProgramRecords &program = m_program.Engine().records();
    const SettingsStore::SaveResult result = SettingsStore::save(Folders.ConfigDir, CurrentSettings(),
                                                                 [&program](IniDocument &doc) {
                                                                     ProgramFormat::write(doc, program);
                                                                 });
    if (!result.ok) {
        ShowWarningBox(result.error);
        return;
    }
    m_services.SetStatusText(result.status);
    m_ui.frontstb->repaint();
    Delay(10);
}
