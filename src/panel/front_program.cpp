// The computer-side program of the main window: the engine's host, the
// grids and the Control menu's items.
#include "panel/front_program.h"

#include "core/delay.h"
#include "core/dialogs.h"
#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "link/comm_window.h"
#include "panel/front_manual.h"
#include "panel/front_services.h"
#include "panel/panel_logic.h"
#include "program/program_engine.h"
#include "program/program_grid_models.h"
#include "program/program_grid_views.h"
#include "program/program_text.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

// What the engine reads, shows and sends, through this window and the
// shared state.
class FrontProgram::Host : public ProgramHost
{
public:
    // Host keeps a plain pointer to the FrontProgram that owns it through m_host, so it lives
    // exactly as long as that window area; every override reaches the widgets and the manual
    // controls through this pointer.
    explicit Host(FrontProgram *area) : m_area(area) {}

    // ---- shared state ----
    std::int64_t runSeconds() const override { return SessionValuesCopy().RunSeconds; }
    // The running, done, output, digital-output and set-point values are read and written straight
    // in the shared Wanted record, and the output check in Settings; the host keeps no copy of its
    // own.
    bool programRunning() const override { return Wanted.ProgramRunning; }
    void setProgramRunning(bool running) override { Wanted.ProgramRunning = running; }
    void setProgramDone(bool done) override { Wanted.ProgramDone = done; }
    std::int32_t dioOutWanted() const override { return Wanted.DioOutWanted; }
    void setDioOutWanted(std::int32_t pattern) override { Wanted.DioOutWanted = pattern; }
    void setBlinkMask(std::int32_t mask) override { Wanted.BlinkMask = mask; }
    void setOutputWanted(bool on) override { Wanted.OutputWanted = on; }
    bool outputCheck() const override { return Settings.OutputCheck; }
    // False while psucomf is null, so the engine never sees a restart request before the
    // communication window exists.
    bool restartAtEnd() const override { return psucomf && psucomf->RestartAtEndChecked(); }
    void setSetpointVolt(double volt) override { Wanted.SetpointVolt = volt; }
    void setSetpointAmp(double amp) override { Wanted.SetpointAmp = amp; }
    void setSetpointNegAmp(double amp) override { Wanted.SetpointNegAmp = amp; }

    // ---- what is sent ----
    void sendSetpoints(bool slow) override { m_area->m_manual.SendSetpoints(slow); }
    // The communication window lets the session take this sink line before
    // a set-point line composed after it replaces it in the mailbox.
    void sendNegSetpoints() override { Router::sendComm(CC_SEND_NEG_SETPOINTS); }
    void sendOutputCheck() override { Router::sendComm(CC_OUTPUT_CHECK); }
    void resendAfterDelay() override
    {
        // Waits 200 ms through Delay and then queues CC_RESEND with postComm, where the
        // neighbouring calls use sendComm.
        Delay(200);
        Router::postComm(CC_RESEND);
    }
    void resetClock() override
    {
        Router::sendComm(CC_CLOCK_RESET);
        // The window's copy as well.
        WithSessionLock([](SessionGuardedRecord &locked) { locked.SessionValues.RunSeconds = 0; });
    }
    void setClock(std::int32_t seconds) override { Router::sendComm(CC_CLOCK_SET, seconds); }
    // The output toggle runs its click handler when its state changes.
    void setOutputToggle(bool on) override { m_area->m_ui.output->setChecked(on); }
    // Stamps ProgramState's LogFileTime with the current time; FrontRecording passes that time in
    // every log context it builds.
    void startNewLogFile() override { ProgramState->LogFileTime = NowDateTime(); }

    // ---- what is shown ----
    void showCurvePage() override
    {
        // Switches the info tabs to the curve page and then gives the curve grid the keyboard
        // focus.
        m_area->m_ui.tabInfo->setCurrentWidget(m_area->m_ui.Tabcurve);
        m_area->m_ui.vacurvesg->setFocus();
    }
    // Bit i of the pattern checks item i; only the low eight bits are shown, and fewer if the
    // group holds fewer items. Example: pattern 0x05 checks items 0 and 2 (1A and 1C) and clears
    // the others.
    void showDigitalOutputs(std::int32_t pattern) override
    {
        // Items 1A .. 1H, without the group's click handler.
        for (int i = 0; i < 8 && i < m_area->m_ui.outsgb->count(); ++i)
            m_area->m_ui.outsgb->setChecked(i, (pattern & (1 << i)) != 0);
    }
    void showActiveLine(int step) override
    {
        // One text serves both the curve label's tooltip and the curve-position menu item, so the
        // two always agree.
        const QString text = ProgramText::activeLineText(step);
        m_area->m_ui.vacurla->setToolTip(text);
        m_area->m_ui.curveposmn->setText(text);
    }
    // Goes through selectCurveRow, which raises m_engineSelects so that the labels the engine
    // wrote are not replaced by the grid's own selection texts.
    void selectCurveRow(int step) override { m_area->selectCurveRow(step); }
    void showStepCaption(const QString &text) override { m_area->m_ui.vacurla->setText(text); }
    void showStepSetpoints() override
    {
        const Widgets *ui = &m_area->m_ui;
        // The edits show two decimals: a set-point of 12.5 V appears as 12.50.
        ui->volted->setText(QString::number(Wanted.SetpointVolt, 'f', 2));
        ui->amped->setText(QString::number(Wanted.SetpointAmp, 'f', 2));
        // A bar that moves sets its set-point from its position once the
        // window has been shown.
        Toolkit::SetPosition(ui->voltsb, Panel::BarPosition(10.0 * Wanted.SetpointVolt));
        Toolkit::SetPosition(ui->ampssb, Panel::BarPosition(10.0 * Wanted.SetpointAmp));
        // The power bars take the watt value unscaled, whereas the volt and amp bars take tenths:
        // 2.3 A goes to BarPosition(23.0), 40 W to BarPosition(40).
        Toolkit::SetPosition(ui->wattsb, Panel::BarPosition(Wanted.SetpointPow));
        // The sink bars are moved only on IsCpModel units; other units leave them where they are.
        if (Unit.IsCpModel) {
            Toolkit::SetPosition(ui->negampssb, Panel::BarPosition(10.0 * Wanted.SetpointNegAmp));
            Toolkit::SetPosition(ui->negwattsb, Panel::BarPosition(Wanted.SetpointNegPow));
        }
    }
    // Only the sink current bar follows, for steps that change the sink current alone.
    void showNegAmpBar() override
    {
        Toolkit::SetPosition(m_area->m_ui.negampssb, Panel::BarPosition(10.0 * Wanted.SetpointNegAmp));
    }
    // Only the volt and amp bars follow; the edits and the power bars keep their values.
    void showVoltAmpBars() override
    {
        Toolkit::SetPosition(m_area->m_ui.voltsb, Panel::BarPosition(10.0 * Wanted.SetpointVolt));
        Toolkit::SetPosition(m_area->m_ui.ampssb, Panel::BarPosition(10.0 * Wanted.SetpointAmp));
    }
    void showRestTime(const QString &text) override { m_area->m_ui.restimel->setText(text); }
    void showTotalTime(const QString &text) override { m_area->m_ui.tottimel->setText(text); }

    // ---- questions ----
    bool askSetPosition() override
    {
        // Modal question over the services' dialog parent; only Yes gives true, any other way of
        // closing the box gives false.
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(ProgramText::SetPositionTitle),
                        QString::fromLatin1(ProgramText::SetPositionQuestion), QMessageBox::Yes | QMessageBox::No,
                        m_area->m_services.DialogParent());
        // The object name lets the box be found among the application's widgets by name.
        box.setObjectName(QStringLiteral("setpositionquery"));
        return box.exec() == QMessageBox::Yes;
    }

private:
    FrontProgram *m_area;
};

// Members are built in declaration order: m_host exists before m_engine, which is given a
// reference to it, and both before the grid models, which are handed the engine.
FrontProgram::FrontProgram(QObject *parent, FrontServices &services, const Widgets &widgets, FrontManual &manual)
    : QObject(parent), m_services(services), m_ui(widgets), m_manual(manual), m_host(std::make_unique<Host>(this)),
      m_engine(std::make_unique<ProgramEngine>(*m_host))
{
    m_timingModel = new TimingGridModel(*m_engine, this);
    m_curveModel = new CurveGridModel(*m_engine, this);
    // Runs after the models are made, because the views are configured with them.
    bind();
}

// The models go before the engine they observe.
FrontProgram::~FrontProgram()
{
    // Deleting the models here runs before the unique_ptr members are destroyed, so the engine
    // still exists while each model is torn down; the nulled pointers make TimingModel() and
    // CurveModel() return null afterwards.
    delete m_timingModel;
    m_timingModel = nullptr;
    delete m_curveModel;
    m_curveModel = nullptr;
}

void FrontProgram::bind()
{
    const Widgets *ui = &m_ui;
    // Must come before the connects below, which take each view's selectionModel().
    configureTimingView(ui->programsgrid, m_timingModel);
    configureCurveView(ui->vacurvesg, m_curveModel);
    // The timing grid shows all eight channels without scrolling.
    QTableView *timing = ui->programsgrid;
    // Header height plus eight rows plus both frame edges: a header of 24, rows of 22 and a frame
    // of 1 give 24 + 176 + 2 = 202 pixels.
    timing->resize(timing->width(), timing->horizontalHeader()->sizeHint().height()
                                        + 8 * timing->verticalHeader()->defaultSectionSize()
                                        + 2 * timing->frameWidth());

    // Rows are zero-based in the model and steps one-based, so row 0 reports step 1; a current
    // index that became invalid is ignored.
    connect(ui->vacurvesg->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (current.isValid())
                    Router::guarded([&] { curveCellSelected(current.row() + 1, current.column()); });
            });
    // The same for the timing grid, where row + 1 is the channel number.
    connect(ui->programsgrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (current.isValid())
                    Router::guarded([&] { timingCellSelected(current.row() + 1, current.column()); });
            });
    // The clicked index is dropped; vacurvesgDblClick reads the grid's current index itself.
    connect(ui->vacurvesg, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &) { Router::guarded([this] { vacurvesgDblClick(); }); });

    using Toolkit::bindClick;
    // Insert, Append and Delete are buttons; START/STOP, Restart and Set position are menu
    // actions, bound the same way.
    bindClick(ui->insertva, [this] { insertvaClick(); });
    bindClick(ui->appendva, [this] { appendvaClick(); });
    bindClick(ui->deleteva, [this] { deletevaClick(); });
    bindClick(ui->statstopmenu, [this] { statstopmenuClick(); });
    bindClick(ui->restartm, [this] { restartmClick(); });
    bindClick(ui->setactualmn, [this] { setactualmnClick(); });

    // The grids follow the size of the pages (all pages have one size; the
    // Program page is hidden and gets no resize events of its own): the
    // curve grid fills its page's height, the timing grid sits on the
    // bottom of its page.
    // The filter works on these pointers only: it may see events while the
    // window is being destroyed.
    m_page = ui->Tabcurve;
    m_curveGrid = ui->vacurvesg;
    m_timingGrid = ui->programsgrid;
    m_timingLabel = ui->totaltimel;
    // Only Tabcurve is watched; its resize moves both grids.
    m_page->installEventFilter(this);
}

bool FrontProgram::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only on a resize of the watched page and only while all four guarded pointers still
    // point to live widgets.
    if (event->type() == QEvent::Resize && m_page && watched == m_page && m_curveGrid && m_timingGrid
        && m_timingLabel) {
        const int pageHeight = m_page->height();
        QRect g = m_curveGrid->geometry();
        // The curve grid keeps its top and ends 4 pixels above the page's bottom, never under 60
        // pixels: page 400, top 30 gives 366.
        g.setHeight(qMax(60, pageHeight - g.top() - 4));
        m_curveGrid->setGeometry(g);
        g = m_timingGrid->geometry();
        // The timing grid keeps its height and ends 4 pixels above the page's bottom, but never
        // starts less than 4 pixels below the label: page 400 and grid 202 give top 194; with the
        // label ending at 250 the top becomes 254.
        g.moveTop(qMax(m_timingLabel->geometry().bottom() + 4, pageHeight - g.height() - 4));
        m_timingGrid->setGeometry(g);
    }
    // The event is always passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------
void FrontProgram::ProgramTick()
{
    // ShowRunState follows the tick so the caption and buttons reflect any start or stop the tick
    // made.
    m_engine->tick();
    ShowRunState();
}

void FrontProgram::statstopmenuClick()
{
    m_engine->startStop();
    ShowRunState();
}

void FrontProgram::restartmClick()
{
    m_engine->restart();
    ShowRunState();
}

void FrontProgram::setactualmnClick()
{
    // With no current cell the engine is given step 0.
    m_engine->setActualPosition(currentCurveStep());
}

void FrontProgram::ReplaceProgram(const ProgramRecords &program)
{
    m_engine->replaceProgram(program);
}

bool FrontProgram::CheckForSave()
{
    QString message;
    // The message is filled and shown only when the check fails.
    if (m_engine->checkForSave(&message))
        return true;
    ShowWarningBox(message);
    return false;
}

QString FrontProgram::StartStopCaption(bool running)
{
    // The ampersand marks T as the mnemonic letter in both captions.
    return running ? QStringLiteral("S&TOP") : QStringLiteral("S&TART");
}

void FrontProgram::ShowRunState()
{
    const Widgets *ui = &m_ui;
    const bool running = Wanted.ProgramRunning;
    const QString caption = StartStopCaption(running);
    // The caption is set only when it differs, so the action is not updated on every measurement.
    if (ui->statstopmenu->text() != caption)
        ui->statstopmenu->setText(caption);
    // Rows cannot move while the program plays them.
    for (QPushButton *b : {ui->insertva, ui->appendva, ui->deleteva})
        b->setEnabled(!running);
}

// ---------------------------------------------------------------------------
// The grids
// ---------------------------------------------------------------------------
int FrontProgram::currentCurveStep() const
{
    const QModelIndex current = m_ui.vacurvesg->currentIndex();
    // One-based step of the current row; 0 stands for no current cell.
    return current.isValid() ? current.row() + 1 : 0;
}

void FrontProgram::selectCurveRow(int step)
{
    QTableView *grid = m_ui.vacurvesg;
    // Step 0, a step beyond the rows (step 5 in a 4-row grid) or the step already current leave
    // the grid as it is.
    if (step < 1 || step > m_curveModel->rowCount() || currentCurveStep() == step)
        return;
    // Keeps the current column but never column 0: with no current index, column -1 becomes 1.
    const int column = qMax(1, grid->currentIndex().column());
    // The flag brackets the call because currentChanged reaches curveCellSelected during
    // setCurrentIndex, and there the flag makes it return at once.
    m_engineSelects = true;
    grid->setCurrentIndex(m_curveModel->index(step - 1, column));
    m_engineSelects = false;
}

void FrontProgram::curveCellSelected(int step, int column)
{
    if (m_engineSelects)
        return;
    const Widgets *ui = &m_ui;
    // The label changes only when the model has a text for that cell; the end-time label is set
    // every time.
    if (const std::optional<QString> info = m_curveModel->selectionInfo(step, column))
        ui->vacurla->setText(*info);
    ui->restimel->setText(m_curveModel->selectionEndTime(step));
}

void FrontProgram::timingCellSelected(int channel, int column)
{
    QTableView *grid = m_ui.programsgrid;
    // When selectColumn picks another column the selection is moved there, which raises
    // currentChanged again; that second call finds wanted equal to column and shows the cell's
    // text.
    const int wanted = TimingGridModel::selectColumn(column);
    if (wanted != column) {
        // The Status column is never edited: the selection moves to ON.
        grid->setCurrentIndex(m_timingModel->index(channel - 1, wanted));
        return;
    }
    if (const std::optional<QString> info = m_timingModel->selectionInfo(channel, column))
        m_ui.totaltimel->setText(*info);
}

void FrontProgram::vacurvesgDblClick()
{
    const QModelIndex current = m_ui.vacurvesg->currentIndex();
    // Shift counts when the session records it as held or when the keyboard reports it at the
    // moment of the click.
    const bool shift = Session.ShiftHeld || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    // Without a current cell the engine receives step 0 and column -1.
    const std::optional<QString> status = m_engine->curveDoubleClick(current.isValid() ? current.row() + 1 : 0,
                                                                     current.isValid() ? current.column() : -1,
                                                                     m_services.IsConnected(), shift);
    if (status)
        m_services.SetStatusText(*status);
}

void FrontProgram::insertvaClick()
{
    const int step = currentCurveStep();
    // With no current row a step is inserted at position 1.
    m_engine->insertStep(step > 0 ? step : 1);
}

void FrontProgram::appendvaClick()
{
    m_engine->appendStep();
}

void FrontProgram::deletevaClick()
{
    const int step = currentCurveStep();
    // Without a current row nothing is deleted.
    if (step > 0)
        m_engine->deleteStep(step);
}
