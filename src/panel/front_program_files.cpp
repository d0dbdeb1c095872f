// Program files of the main window.
#include "panel/front_program_files.h"

#include "core/delay.h"
#include "core/dialogs.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "panel/front_program.h"
#include "panel/front_window.h"

#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>

namespace {

QString chosenFile(QFileDialog *dialog)
{
    if (!dialog || dialog->exec() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
}

} // namespace

FrontProgramFiles::FrontProgramFiles(TPsuFrontpF *window, FrontProgram *program)
    : QObject(window), w(window),
      m_actions(program->Engine(), Folders.DataDir,
                ProgramFileActions::Hooks{
                    [this] { return ChooseOpenFile ? ChooseOpenFile() : chosenFile(w->OpenDialog1); },
                    [this] { return ChooseSaveFile ? ChooseSaveFile() : chosenFile(w->SaveDialog1); },
                    [this](const QString &text, const QString &title) {
                        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, w);
                        box.setObjectName(QStringLiteral("overwritequery"));
                        box.setTextFormat(Qt::PlainText);
                        return box.exec() == QMessageBox::Yes;
                    },
                    [this](const QString &text) { w->SetStatusText(text); },
                    [this](const QString &name) { ShowProgramName(name); },
                    [this] { w->ui->tabInfo->setCurrentWidget(w->ui->Tabcurve); },
                    [] { ProgramState->LogFileTime = NowDateTime(); },
                    [](const QString &text) { ShowWarningBox(text); },
                })
{
    if (!ProgramState->ProgramFile.isEmpty())
        m_actions.setProgramFile(ProgramState->ProgramFile);
    publishProgramFile();
    // The overwrite question is the program's own (after the dialog).
    w->SaveDialog1.setOption(QFileDialog::DontConfirmOverwrite);

    using Toolkit::bindClick;
    auto *ui = w->ui;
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
    Toolkit::SetPlainText(w->ui->selprgl, text);
    w->ui->selprgmn->setText(text);
}

void FrontProgramFiles::readtimingmnClick()
{
    m_actions.load();
    publishProgramFile();
    w->Program->ShowRunState();
}

void FrontProgramFiles::savetimesmnClick()
{
    m_actions.save();
}

void FrontProgramFiles::saveasmnClick()
{
    m_actions.saveAs();
    publishProgramFile();
}
