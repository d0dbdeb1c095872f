// The stored-program group of the Manual page.
#include "panel/front_device_programs.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "panel/device_program_rules.h"
#include "panel/front_manual.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

using namespace DeviceProgramRules;

namespace {
constexpr Colour Lime = 0x00FF00;
}   // namespace

FrontDevicePrograms::FrontDevicePrograms(QObject *parent, const Widgets &widgets, FrontManual &manual)
    : QObject(parent), m_ui(widgets), m_manual(manual)
{
    const Widgets *ui = &m_ui;
    ui->seqbpan->setColour(Lime);
    ui->seqbpan->lower();   // behind the buttons, only its edge shows
    ui->SeqCB->setMaxVisibleItems(SeqCBRows);

    using Toolkit::bindClick;
    bindClick(ui->seqrunb, [this] { seqrunbClick(); });
    bindClick(ui->seqpauseb, [this] { seqpausebClick(); });
    bindClick(ui->seqstopb, [this] { seqstopbClick(); });
    bindClick(ui->trigb, [this] { trigbClick(); });
    // A drop-down list: a name is picked from the list, with the arrow keys
    // or by typing its first letters; no other text can be entered.
    connect(ui->SeqCB, &QComboBox::activated, this, [this](int) { Router::guarded([this] { SeqCBChange(); }); });
    m_page = ui->Tabmanual;
    m_page->installEventFilter(this);
}

bool FrontDevicePrograms::eventFilter(QObject *watched, QEvent *event)
{
    // Only the page's own pointer is used here: the filter may see events
    // while the window is being destroyed.
    if (event->type() == QEvent::Show && watched == m_page)
        Router::guarded([this] { TabmanualShow(); });
    return QObject::eventFilter(watched, event);
}

void FrontDevicePrograms::UpdateSequencerButtons()
{
    const Widgets *ui = &m_ui;
    const ButtonsUpdate u = DeviceProgramRules::UpdateSequencerButtons(Unit.DeviceSeqState, ui->seqrunb->geometry(),
                                                                       ui->seqpauseb->geometry(),
                                                                       ui->seqstopb->geometry());
    if (!u.changes)
        return;
    QPushButton *captioned = u.captionOn == Button::Run     ? ui->seqrunb
                             : u.captionOn == Button::Pause ? ui->seqpauseb
                             : u.captionOn == Button::Stop  ? ui->seqstopb
                                                            : nullptr;
    if (captioned)
        captioned->setText(u.caption);
    if (u.runEnabled)
        ui->seqrunb->setEnabled(*u.runEnabled);
    if (u.pauseEnabled)
        ui->seqpauseb->setEnabled(*u.pauseEnabled);
    if (u.stopEnabled)
        ui->seqstopb->setEnabled(*u.stopEnabled);
    ui->seqbpan->setGeometry(u.frame);
}

void FrontDevicePrograms::ShowSequencerStep(int step)
{
    m_ui.seqrunb->setToolTip(RunHint(step));
}

void FrontDevicePrograms::ShowSequencerCatalog()
{
    QString catalog, name;
    WithSessionLock([&](const SessionGuardedRecord &locked) {
        catalog = locked.SeqCatalog;
        name = locked.SeqName;
    });
    QComboBox *cb = m_ui.SeqCB;
    const QSignalBlocker block(cb);
    cb->clear();
    cb->addItems(CatalogItems(catalog));
    // The list's current item is the selected program, so that the next
    // pick moves from there; a name the list lacks leaves it empty.
    cb->setCurrentIndex(cb->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void FrontDevicePrograms::FormShowSequencer()
{
    const Widgets *ui = &m_ui;
    ui->seqbpan->setGeometry(FrameAround(ui->seqrunb->geometry(), ui->seqrunb->geometry()));
}

void FrontDevicePrograms::SeqCBChange()
{
    const Widgets *ui = &m_ui;
    const Selection s = SelectProgram(ui->seqrunb->isEnabled(), ui->SeqCB->currentText());
    if (s.send) {
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.SeqName = s.seqName; });
        Router::sendComm(CC_SELECT_SEQUENCE, 1);
    } else if (s.restore) {
        // A program runs: the choice is locked.
        ShowSequencerCatalog();
    }
}

void FrontDevicePrograms::send(const Command &c)
{
    if (c.outputOffFirst) {
        // The toggle's handler runs when it was on.
        m_manual.OutputToggleOff();
        Wanted.OutputWanted = m_ui.output->isChecked();
    }
    Router::sendComm(c.code, c.lParam);
}

void FrontDevicePrograms::seqrunbClick()
{
    send(RunCommand());
}

void FrontDevicePrograms::seqpausebClick()
{
    send(PauseCommand(Unit.DeviceSeqState));
}

void FrontDevicePrograms::seqstopbClick()
{
    send(StopCommand());
}

void FrontDevicePrograms::trigbClick()
{
    send(TriggerCommand());
}

void FrontDevicePrograms::TabmanualShow()
{
    UpdateSequencerButtons();
}
