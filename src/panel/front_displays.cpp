// Displays, statistics and status decoding of the main window.
#include "panel/front_displays.h"

#include "core/delay.h"
#include "core/router.h"
#include "core/text_formats.h"
#include "core/toolkit.h"
#include "panel/front_device_programs.h"
#include "panel/front_manual.h"
#include "panel/front_recording.h"
#include "panel/front_services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <bit>

using namespace Panel;

namespace {

// Clears Session.DisplayBusy when it leaves scope, so every return from UpdateDisplays after the
// flag is set releases it, including one made by an exception.
struct BusyGuard {
    ~BusyGuard() { Session.DisplayBusy = false; }
};

// Sets the colour only when it differs, so a poll that brings the same colour does not touch the
// panel.
void SetPanelColour(TPanel *p, Colour c)
{
    if (p->colour() != c)
        p->setColour(c);
}

void SetText(QLabel *l, const QString &text)
{
    if (l->text() != text)
        l->setText(text);
}

std::uint64_t Bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// The statistics cells take their alignment, font and colour when they are
// painted, so that the colours of the theme and of the settings, which come
// after the window was made, reach them.
class StatisticsCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Row 0's headings are centred. Data cells (row and column above 0) are right aligned in the
    // system fixed font, whose family Settings.MonospaceFont replaces when it is not empty. Their
    // text colour is StatisticsRowColour(row) when that converts to a valid QColor. Column 0's
    // names keep the default style.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int row = index.row(), col = index.column();
        if (row == 0 && col > 0) {
            option->displayAlignment = Qt::AlignCenter;
        } else if (row > 0 && col > 0) {
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
            QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            if (!Settings.MonospaceFont.isEmpty())
                f.setFamily(Settings.MonospaceFont);
            option->font = f;
            const QColor c = ToQColor(StatisticsRowColour(row));
            if (c.isValid())
                option->palette.setColor(QPalette::Text, c);
        }
    }
};

// Creates the item when the cell has none and sets the text only on a change, so refreshing
// unchanged values costs no repaint.
void SetCell(QTableWidget *grid, int row, int col, const QString &text)
{
    QTableWidgetItem *item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    if (item->text() != text)
        item->setText(text);
}

}   // namespace

FrontDisplays::FrontDisplays(QObject *parent, FrontServices &services, const Widgets &widgets)
    : QObject(parent), m_services(services), m_ui(widgets)
{
    // bind reads m_ui, which the initialiser list has already copied from widgets.
    bind();
}

void FrontDisplays::bind()
{
    const Widgets *ui = &m_ui;

    // The black display panels with their display colour.
    ui->panelv->setColour(0x000000);
    ui->panela->setColour(0x000000);
    for (QLabel *l : {ui->statv, ui->stata, ui->statp, ui->statr})
        Toolkit::SetFontColour(l, Panel::DisplayColour);
    for (TPanel *p : {ui->voltbarp, ui->ampbarp, ui->wattbarp})
        p->setColour(Panel::DisplayColour);
    for (QLineEdit *e : {ui->volted, ui->amped, ui->watted}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, ToQColor(Panel::DisplayColour));
        e->setPalette(pal);
    }
    for (QLabel *l : {ui->vliml, ui->aliml, ui->wliml})
        Toolkit::SetFontColour(l, Panel::Yellow);
    // Pictures of the output menu item.
    auto dot = [](Colour c) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(ToQColor(c));
        p.setPen(Qt::black);
        p.drawEllipse(2, 2, 12, 12);
        return QIcon(pm);
    };
    ui->enabledoutmn->setIcon(dot(Panel::OutputOnColour));
    ui->disabledoutmn->setIcon(dot(Panel::Grey));
    // The output item starts with the off picture, matching OutputShownOn's starting value of
    // false.
    ui->OutputMN->setIcon(ui->disabledoutmn->icon());

    // The statistics table: headings, row names, alignment, fonts, colours.
    QTableWidget *grid = ui->StatSG;
    // The layout is 6 rows by 5 columns. Row 0 holds the headings and row 5 the energy. Rows 1 to
    // 4 follow the names below: voltage, current, resistance, power. Column 0 holds the names and
    // columns 1 to 4 hold Min, Mean, Max, Pk-Pk. refreshStatisticsTable writes to these indices.
    grid->setRowCount(6);
    grid->setColumnCount(5);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->setMinimumSectionSize(18);
    grid->verticalHeader()->setDefaultSectionSize(28);
    grid->horizontalHeader()->setDefaultSectionSize(96);
    grid->setColumnWidth(0, 100);
    const QStringList heads = {QString(), QStringLiteral("Min"), QStringLiteral("Mean"), QStringLiteral("Max"),
                               QStringLiteral("Pk-Pk")};
    const QStringList names = {QString(),
                               QStringLiteral("Voltage V"),
                               QStringLiteral("Current A"),
                               QStringLiteral("Resistance Ω"),
                               QStringLiteral("Power W"),
                               QStringLiteral("Energy ?h")};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 5; ++col) {
            // Row 0 takes the heading, column 0 takes the row name, and every other cell starts
            // empty.
            auto *item = new QTableWidgetItem(row == 0 ? heads[col] : col == 0 ? names[row] : QString());
            if (row == 0 && col > 0)
                item->setTextAlignment(Qt::AlignCenter);
            else if (row > 0 && col > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(row, col, item);
        }
    // The delegate is parented to the grid, so it is deleted with it.
    grid->setItemDelegate(new StatisticsCellDelegate(grid));

    // Kept in a QPointer: if the button is destroyed, the pointer becomes null and showStatusB
    // skips it.
    m_trigb = ui->trigb;

    // Clicks on the labels of the statistics and information pages. The
    // filter works on these pointers only (it may see events while the
    // window is being destroyed).
    m_spointsl = ui->spointsl;
    m_sruntime = ui->sruntime;
    m_psuwebinfl = ui->psuwebinfl;
    m_psustatusl = ui->psustatusl;
    m_psuinfost = ui->psuinfost;
    for (QWidget *l : {m_spointsl, m_sruntime, m_psuwebinfl, m_psustatusl, m_psuinfost})
        l->installEventFilter(this);

    using Toolkit::bindClick;
    bindClick(ui->clearstatmn, [this] { clearstatmnClick(); });
    bindClick(ui->cur_filter_mn, [this] { cur_filter_mnClick(); });
    bindClick(ui->runpan, [this] { runpanClick(); });
}

// Handles only presses and double clicks, and always returns false, so the labels still get every
// event. Qt reports a double click as a press followed by a MouseButtonDblClick. So
// double-clicking spointsl toggles the pause once. Double-clicking the web or status label runs
// psuwebinflClick and then psuwebinflDblClick.
bool FrontDisplays::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    // Clicks on the labels of the statistics and information pages.
    const bool dbl = type == QEvent::MouseButtonDblClick;
    if (watched == m_spointsl && !dbl)
        Router::guarded([this] { spointslClick(); });
    else if (watched == m_sruntime && dbl)
        Router::guarded([this] { clearstatmnClick(); });
    else if (watched == m_psuwebinfl || watched == m_psustatusl)
        Router::guarded([this, dbl] { dbl ? psuwebinflDblClick() : psuwebinflClick(); });
    else if (watched == m_psuinfost && dbl)
        Router::guarded([this] { psuinfostDblClick(); });
    return false;
}

// With keep set the bar stays as it is. Otherwise only the width changes, plus the left edge when
// moveLeft is set; y and height are kept. setGeometry is skipped when nothing differs.
void FrontDisplays::setBar(QWidget *barWidget, const BarGeometry &g)
{
    if (g.keep)
        return;
    const QRect r = barWidget->geometry();
    const int left = g.moveLeft ? g.left : r.x();
    if (r.x() != left || r.width() != g.width)
        barWidget->setGeometry(left, r.y(), g.width, r.height());
}

// m_fontShown holds the last colour set through this method for each widget. A repeat of that
// colour returns before the palette is touched.
void FrontDisplays::setFont(QWidget *wd, Colour c)
{
    // Called on every poll: touch the palette only on a change.
    const auto it = m_fontShown.constFind(wd);
    if (it != m_fontShown.constEnd() && it.value() == c)
        return;
    m_fontShown.insert(wd, c);
    Toolkit::SetFontColour(wd, c);
}

// clDefault puts back the application palette's Base colour for this edit; any other colour
// replaces Base. Like setFont, it is cached per widget in m_baseShown.
void FrontDisplays::setEditColour(QLineEdit *e, Colour c)
{
    const auto it = m_baseShown.constFind(e);
    if (it != m_baseShown.constEnd() && it.value() == c)
        return;
    m_baseShown.insert(e, c);
    QPalette pal = e->palette();
    if (c == clDefault) {
        const QPalette def = QApplication::palette(e);
        pal.setColor(QPalette::Base, def.color(QPalette::Base));
    } else {
        pal.setColor(QPalette::Base, ToQColor(c));
    }
    e->setPalette(pal);
}

// UpdateDisplays and showStatusA use these pointers without a null check, so this call must come
// before the first poll is shown.
void FrontDisplays::SetAreas(FrontManual &manual, FrontDevicePrograms &devicePrograms, FrontRecording &recording)
{
    m_manual = &manual;
    m_devicePrograms = &devicePrograms;
    m_recording = &recording;
}

// A call made while another is running returns at once. A failed poll returns before the flag is
// set and leaves every display as it is. The steps that decide the resistance display run in
// order, and a later one overrides an earlier one. For example, when register A has a fault and a
// device error is set, the device error's yellow text wins, because showDeviceError runs after
// showStatusA.
void FrontDisplays::UpdateDisplays(bool withTexts, int cycleMs)
{
    if (Session.DisplayBusy)
        return;
    Poll p;
    if (!takePoll(p))
        return;
    Session.DisplayBusy = true;
    BusyGuard busy;

    // The post repeats on every shown poll for as long as the locale's decimal point is not ".".
    if (QLocale().decimalPoint() != QLatin1String("."))
        Router::postFront(FE_DECIMAL_SEPARATOR);
    derive(p);
    showStatistics(p, withTexts);
    if (withTexts)
        showTexts(p);
    showBars(p);
    showDigitalInputs(p);
    showStatusA(p);
    showStatusB(p);
    showDeviceError(p);
    showResistance(p);
    showStatusLine(p, cycleMs);
    updateOutputIndicator(p);
    m_manual->AfterPoll(p.s.StatRegA);
    // The log file's interval (paused statistics or not) and the measurement
    // files' sample: nothing above reads either.
    m_recording->TakePoll(p.V, p.A, p.s.DioPattern, p.s.StatRegA, p.s.StatRegB);
    showTaskbarValues(p);

    // The pending clear is turned into a posted event after all displays are shown, then the flag
    // is dropped so it is posted once.
    if (Stats->ClearStatsPending) {
        Router::postFront(FE_CLEAR_STATISTICS);
        Stats->ClearStatsPending = false;
    }
}

// The poll fails when either the voltage or the current equals ErrSentinel converted to double.
bool FrontDisplays::takePoll(Poll &p) const
{
    // One copy under the lock; every test below works on the copy.
    SessionValuesRec &s = p.s;
    s = SessionValuesCopy();
    return !(s.MeasVolt == static_cast<double>(ErrSentinel) || s.MeasAmp == static_cast<double>(ErrSentinel));
}

// The shown current is AmpFilt while the filter is on, and power is taken from that shown current.
// With the output off and points collected, StatRLast becomes the mean resistance of the
// statistics. For example, StatRSum 30 and StatCount 3 give 10.
void FrontDisplays::derive(Poll &p) const
{
    const SessionValuesRec &s = p.s;
    p.V = s.MeasVolt;
    p.A = Session.CurrentFilter ? s.AmpFilt : s.MeasAmp;
    p.P = p.A * p.V;
    p.outputOn = s.StatRegA & RegAOutputOn;
    p.R = ResistanceOf(p.V, p.A, p.P, Unit.MaxPow, p.outputOn);
    if (!p.outputOn && Stats->StatCount > 0)
        Stats->StatRLast = Stats->StatRSum / static_cast<double>(Stats->StatCount);
}

// When paused, no point is added and resColour stays unset. The table is refreshed only while the
// statistics tab is the current page. Rows 1 to 4 read the statistics; only the energy row uses
// the poll's copy.
void FrontDisplays::showStatistics(Poll &p, bool withTexts)
{
    const Widgets *ui = &m_ui;
    // Fast polling shows the statistics at most every 50 ms (and with every
    // display text); at the normal poll rate every call shows them.
    const std::int64_t now = TickMs();
    const bool showStatistics = withTexts || now - m_statsShownTick >= 50;
    if (showStatistics)
        m_statsShownTick = now;

    if (StatPaused) {
        if (showStatistics)
            SetText(ui->spointsl, QString::number(Stats->StatCount) + QLatin1String(" Points. Paused!"));
    } else {
        const bool valid = StatisticsAdd(p.V, p.A, p.P, p.R);
        p.resColour = valid ? DisplayColour : Grey;
        if (showStatistics)
            SetText(ui->spointsl, QString::number(Stats->StatCount));
    }
    if (showStatistics && ui->tabInfo->currentWidget() == ui->Tabstatistic)
        refreshStatisticsTable(p.s);
}

void FrontDisplays::showTexts(Poll &p)
{
    const Widgets *ui = &m_ui;
    // The resistance text is not set here but carried in the poll, so register A's faults or the
    // device error can still replace it.
    const DisplayTexts t = FormatDisplays(p.V, p.A, p.P, Stats->StatRLast, ui->ShortDisplayMN->isChecked(),
                                          Unit.MaxVolt, Unit.MaxAmp);
    SetText(ui->statv, t.volt);
    SetText(ui->stata, t.amp);
    SetText(ui->statp, t.pow);
    p.resText = t.res;
    p.resHint = ResistanceHint(Stats->StatRLast, p.R);
}

// The current bar follows the unfiltered MeasAmp, while the current display follows the filter
// chosen in derive.
void FrontDisplays::showBars(const Poll &p)
{
    setBar(m_ui.voltbarp, VoltBar(p.V, Unit.MaxVolt));
    setBar(m_ui.ampbarp, AmpBar(p.s.MeasAmp, Unit.MaxAmp));
    setBar(m_ui.wattbarp, PowBar(p.P, Unit.MaxPow));
}

// Bits 0 to 7 of DioIn go to group items 8 to 15. The loop stops early when the group has fewer
// items. For example, DioIn 0x05 checks items 8 and 10 and clears the rest.
void FrontDisplays::showDigitalInputs(const Poll &p)
{
    TCheckGroup *group = m_ui.outsgb;
    for (int k = 0; k < 8 && 8 + k < group->count(); ++k) {
        const bool on = p.s.DioIn & (1 << k);
        if (group->checked(8 + k) != on)
            group->setChecked(8 + k, on);
    }
}

void FrontDisplays::showStatusA(Poll &p)
{
    // Register A: colours, status words, faults
    const Widgets *ui = &m_ui;
    // Decoding is redone only when register A or the web indicators change; otherwise the kept
    // StatusA is used again.
    const std::pair<std::int32_t, std::int32_t> inputs(p.s.StatRegA, Web.WebIndicators);
    if (m_statusAInputs != inputs) {
        m_statusA = DecodeStatusA(inputs.first, inputs.second);
        m_statusAInputs = inputs;
    }
    const StatusA &a = m_statusA;
    SetPanelColour(ui->voltbarp, a.voltReg ? Yellow : DisplayColour);
    setEditColour(ui->volted, a.voltReg ? Yellow : m_manual->EditTag(0));
    SetPanelColour(ui->ampbarp, a.ampReg ? Yellow : DisplayColour);
    setEditColour(ui->amped, a.ampReg ? Yellow : m_manual->EditTag(1));
    SetPanelColour(ui->wattbarp, a.powReg ? Yellow : DisplayColour);
    setEditColour(ui->watted, a.powReg ? Yellow : m_manual->EditTag(2));
    setFont(ui->statv, a.voltRed ? Red : DisplayColour);
    setFont(ui->stata, a.ampRed ? Red : DisplayColour);
    setFont(ui->statp, a.powRed ? Red : DisplayColour);
    SetText(ui->statuslabel, a.statusText);
    // A fault text replaces the resistance display in red, overriding what the statistics and
    // texts steps chose.
    if (!a.faultText.isEmpty()) {
        p.resColour = Red;
        p.resText = a.faultText;
    }
}

void FrontDisplays::showStatusB(const Poll &p)
{
    // Register B: the trigger button, the program mark, the program's end.
    const StatusB b = DecodeStatusB(p.s.StatRegB);
    // The button needs a change exactly when its hidden state equals the wanted shown state, for
    // example hidden while it should be shown.
    if (m_trigb && m_trigb->isHidden() == b.triggerShown)
        m_trigb->setVisible(b.triggerShown);
    SetText(m_ui.seqstl, b.mark);
    setFont(m_ui.seqstl, b.markColour);
    // Acts on the falling edge of the program-running bit. Once it drops after being seen,
    // DeviceSeqState becomes 1 and the sequencer buttons update. This happens once, because
    // SeqRunSeen is reset until the bit is set again.
    const bool running = p.s.StatRegB & RegBProgramRunning;
    if (SeqRunSeen && !running) {
        SeqRunSeen = false;
        Unit.DeviceSeqState = 1;
        m_devicePrograms->UpdateSequencerButtons();
    } else if (!SeqRunSeen && running) {
        SeqRunSeen = true;
    }
}

void FrontDisplays::showDeviceError(Poll &p)
{
    // An error of 0 leaves the resistance display to the earlier steps. The text is rebuilt only
    // when the code differs from the one it was made from.
    const std::int32_t err = Unit.DeviceError;
    if (err != 0) {
        if (err != m_deviceErrorCode) {
            m_deviceErrorText = DeviceErrorText(err);
            m_deviceErrorCode = err;
        }
        p.resColour = Yellow;
        p.resText = m_deviceErrorText;
    }
}

// An unset field leaves the label's colour, text or tooltip as it was.
void FrontDisplays::showResistance(const Poll &p)
{
    QLabel *statr = m_ui.statr;
    if (p.resColour)
        setFont(statr, *p.resColour);
    if (p.resText)
        SetText(statr, *p.resText);
    if (p.resHint && statr->toolTip() != *p.resHint)
        statr->setToolTip(*p.resHint);
}

void FrontDisplays::showStatusLine(const Poll &p, int cycleMs)
{
    StatusLineInputs in;
    in.regA = p.s.StatRegA;
    in.regB = p.s.StatRegB;
    in.watchdog = p.s.WatchdogLeft;
    in.cycleMs = cycleMs;
    const double drawTimeAvg = Graph.DrawTimeAvg;
    in.drawTimeAvg = Bits(drawTimeAvg);
    // The text is rebuilt only when register A or B, the watchdog, the cycle time or the draw-time
    // average's bits changed since the last poll.
    if (m_statusLineInputs != in) {
        m_statusLineText = StatusLineText(in.regA, in.regB, in.watchdog, in.cycleMs, drawTimeAvg);
        m_statusLineInputs = in;
    }
    SetText(m_ui.psustatusl, m_statusLineText);
    LastCycleMs = cycleMs;
}

void FrontDisplays::updateOutputIndicator(const Poll &p)
{
    // Nothing is done while register A equals its value at the last update. ResetOutputIndicator
    // sets that value to 0, so the next poll with a nonzero register A is evaluated again.
    if (p.s.StatRegA == LastStatRegA)
        return;
    if (p.outputOn && !OutputShownOn)
        showOutputIndicator(true);
    else if (!p.outputOn && OutputShownOn)
        showOutputIndicator(false);
    // Whatever coloured the output frame (the output check's orange, the
    // output limit's red) reaches the indicator with the change.
    SetPanelColour(m_ui.outindpan, m_ui.outpan->colour());
    LastStatRegA = p.s.StatRegA;
}

void FrontDisplays::showTaskbarValues(const Poll &p)
{
    if (m_ui.vatittlemn->isChecked()) {
        Windows->ApplicationTitle = TaskbarTitle(p.P, p.V, p.A);
        m_services.ShowTaskbarValues(Windows->ApplicationTitle);
    }
}

void FrontDisplays::showOutputIndicator(bool on)
{
    const Widgets *ui = &m_ui;
    auto *outpan = ui->outpan;
    // The indicator panel copies the output frame's colour after it is set, so both show the same
    // state.
    outpan->setColour(on ? OutputOnColour : clDefault);
    ui->OutputMN->setText(on ? QStringLiteral("&OUTPUT !") : QStringLiteral("&output"));
    ui->OutputMN->setIcon(on ? ui->enabledoutmn->icon() : ui->disabledoutmn->icon());
    OutputShownOn = on;
    ui->outindpan->setColour(outpan->colour());
}

void FrontDisplays::ResetOutputIndicator()
{
    // Nothing tells the state of the output once the session has ended.
    showOutputIndicator(false);
    LastStatRegA = 0;
}

void FrontDisplays::refreshStatisticsTable(const SessionValuesRec &s)
{
    QTableWidget *grid = m_ui.StatSG;
    // A row without a mean keeps its previous Mean text.
    for (int row = 1; row <= 4; ++row) {
        const StatRow r = StatisticsRow(row);
        if (r.hasMean)
            SetCell(grid, row, 2, r.mean);
        SetCell(grid, row, 4, r.pkpk);
        SetCell(grid, row, 3, r.max);
        SetCell(grid, row, 1, r.min);
    }
    // The energy row puts the negative value under Min, leaves Mean empty, the positive value
    // under Max and the net value under Pk-Pk. Its heading replaces the row name in column 0.
    const EnergyRow e = EnergyRowTexts(m_ui.whahmn->isChecked(), s.WhPos, s.WhNeg, s.AhPos, s.AhNeg);
    SetCell(grid, 5, 1, e.neg);
    SetCell(grid, 5, 2, QString());
    SetCell(grid, 5, 3, e.pos);
    SetCell(grid, 5, 4, e.net);
    SetCell(grid, 5, 0, e.heading);
    const std::int64_t secs = (TickMs() - Stats->StatStartTick) / 1000;
    // The run time is clamped to INT32_MAX seconds before the cast, so a long session cannot wrap
    // negative.
    SetText(m_ui.sruntime, FormatDurationFull(static_cast<std::int32_t>(std::min<std::int64_t>(secs, INT32_MAX))));
}

void FrontDisplays::clearstatmnClick()
{
    // Clears the local statistics and then has the unit reset its energy counters, so the energy
    // row starts again, too.
    StatisticsClearValues(TickMs());
    Router::sendComm(CC_RESET_ENERGY);
}

void FrontDisplays::runpanClick()
{
    Router::postMessage(hGraph, WM_GRAPH, GR_REDRAW, 0);
}

void FrontDisplays::ShowWebStatus()
{
    Toolkit::SetPlainText(m_ui.psuwebinfl, Web.WebStatusText);
}

void FrontDisplays::spointslClick()
{
    StatPaused = !StatPaused;
}

void FrontDisplays::cur_filter_mnClick()
{
    Session.CurrentFilter = m_ui.cur_filter_mn->isChecked();
}

void FrontDisplays::psuwebinflClick()
{
    // A single click asks for the web status only while the session is online; the double click
    // asks regardless.
    if (Unit.SessionOnline)
        Router::postComm(CC_WEB_STATUS);
}

void FrontDisplays::psuwebinflDblClick()
{
    Router::postComm(CC_WEB_STATUS);
    QApplication::clipboard()->setText(m_ui.psuwebinfl->text());
}

void FrontDisplays::psuinfostDblClick()
{
    QString text = m_ui.psuinfost->text();
    // Each "\n\n" is replaced once from left to right, so "\n\n\n" becomes "\n\n" and not "\n".
    text.replace(QLatin1String("\n\n"), QLatin1String("\n"));
    QApplication::clipboard()->setText(text);
}
