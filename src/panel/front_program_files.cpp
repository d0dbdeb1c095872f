// Program files of the main window.
#include "panel/front_program_files.h"

#include "core/delay.h"
#include "core/dialogs.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "panel/front_program.h"
#include "panel/front_window.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QWidget>

namespace {

// Runs the dialog modally and returns its first selected path; a null dialog, a cancel or an empty
// selection all give an empty string.
QString chosenFile(QFileDialog *dialog)
{
    if (!dialog || dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
}

}   // namespace

// The choice hooks look at ChooseOpenFile and ChooseSaveFile on each call, so a function set after
// construction still takes the dialogs' place.
FrontProgramFiles::FrontProgramFiles(QObject *parent, FrontServices &services, const Widgets &widgets,
                                     FrontProgram &program, ProgramFileDialog &openDialog,
                                     ProgramFileDialog &saveDialog)
    : QObject(parent), m_services(services), m_ui(widgets), m_program(program), m_openDialog(openDialog),
      m_saveDialog(saveDialog),
      m_actions(program.Engine(), Folders.DataDir,
                ProgramFileActions::Hooks{
                    [this] { return ChooseOpenFile ? ChooseOpenFile() : chosenFile(m_openDialog); },
                    [this] { return ChooseSaveFile ? ChooseSaveFile() : chosenFile(m_saveDialog); },
                    [this](const QString &text, const QString &title) {
                        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                        m_services.DialogParent());
                        box.setObjectName(QStringLiteral("overwritequery"));
                        // Plain text, so a file name in the question is never read as rich text.
                        box.setTextFormat(Qt::PlainText);
                        return box.exec() == QMessageBox::Yes;
                    },
                    [this](const QString &text) { m_services.SetStatusText(text); },
                    [this](const QString &name) { ShowProgramName(name); },
                    [this] { m_ui.tabInfo->setCurrentWidget(m_ui.Tabcurve); },
                    [] { ProgramState->LogFileTime = NowDateTime(); },
                    [](const QString &text) { ShowWarningBox(text); },
                })
{
    // An empty stored file keeps the actions' own file; either way the shared record is then set
    // from the actions.
    if (!ProgramState->ProgramFile.isEmpty())
        m_actions.setProgramFile(ProgramState->ProgramFile);
    publishProgramFile();
    // The overwrite question is the program's own (after the dialog).
    m_saveDialog.setOption(QFileDialog::DontConfirmOverwrite);

    using Toolkit::bindClick;
    const Widgets *ui = &m_ui;
    bindClick(ui->readtimingmn, [this] { readtimingmnClick(); });
    bindClick(ui->savetimesmn, [this] { savetimesmnClick(); });
    bindClick(ui->saveasmn, [this] { saveasmnClick(); });
}

void FrontProgramFiles::publishProgramFile()
{
    ProgramState->ProgramFile = m_actions.programFile();
}

void FrontProgramFiles::ShowProgramName(const QString &text)
{
    Toolkit::SetPlainText(m_ui.selprgl, text);
    m_ui.selprgmn->setText(text);
}

void FrontProgramFiles::readtimingmnClick()
{
    // Loading may change the current file and the program, so the shared file name and the
    // run-state caption and buttons follow.
    m_actions.load();
    publishProgramFile();
    m_program.ShowRunState();
}

void FrontProgramFiles::savetimesmnClick()
{
    // A plain save keeps the current file, so nothing needs publishing.
    m_actions.save();
}

void FrontProgramFiles::saveasmnClick()
{
    // Save as may change the current file, which the shared record then follows.
    m_actions.saveAs();
    publishProgramFile();
}
