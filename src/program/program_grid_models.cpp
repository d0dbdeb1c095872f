/*
 * Implements the timing and curve grids as Qt table models that read and edit the engine's
 * records. Each model registers itself as a ProgramObserver on construction and removes itself on
 * destruction. The models turn the engine's 1-based inclusive ranges into dataChanged, insert,
 * remove and reset signals on 0-based rows. Cell text comes from ProgramText and the duration
 * formatter. Edits go back through the engine's setTimingCell and setCurveCell, which decide
 * whether a change is accepted. Editability is asked of the engine on every flags call, so it
 * follows the program's running state without any signal.
 */
#include "program/program_grid_models.h"

#include "core/text_formats.h"
#include "program/program_text.h"

#include <QColor>

namespace {

QString numberCell(int n)
{
    // The leading space sets the number off from the grid line, as in " 7".
    return QLatin1Char(' ') + QString::number(n);
}

// Each array is sized by its model's Columns, so adding a column means adding a title here too.
const char *const TimingTitles[TimingGridModel::Columns] = {"Chan.", "Status", "ON", "OFF", "Blink", "Active", "Total"};
const char *const CurveTitles[CurveGridModel::Columns] = {"Step", "Runtime", "Duration", " V", " A"};

// Both grids: the number column only shows; the Status or Runtime column is
// selected but never edited; the others are edited while the engine allows.
Qt::ItemFlags cellFlags(const QModelIndex &index, bool editable)
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The number column is enabled but not selectable, so selection and editing begin at column 1.
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() >= 2 && editable)
        f |= Qt::ItemIsEditable;
    return f;
}

}   // namespace

// ---------------------------------------------------------------------------
// Timing grid

TimingGridModel::TimingGridModel(ProgramEngine &engine, QObject *parent) : QAbstractTableModel(parent), m_engine(engine)
{
    m_engine.addObserver(this);
}

TimingGridModel::~TimingGridModel()
{
    m_engine.removeObserver(this);
}

int TimingGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ProgramRecords::ChannelCount;
}

int TimingGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QString TimingGridModel::cellText(int channel, int column) const
{
    const TimingChannel &c = m_engine.channel(channel);
    switch (column) {
    case 0:
        return numberCell(channel);
    case 1:
        return ProgramText::statusText(c);
    case 2:
        return FormatDurationShort(c.OnTime);
    case 3:
        return FormatDurationShort(c.OffTime);
    case 4:
        return ProgramText::blinkText(c.Blink);
    case 5:
        return ProgramText::activeText(c.Active);
    case 6:
        return ProgramText::totalText(c);
    default:
        return QString();
    }
}

std::optional<QString> TimingGridModel::selectionInfo(int channel, int column) const
{
    return ProgramText::timingCellInfo(m_engine.channel(channel), column);
}

QVariant TimingGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= ProgramRecords::ChannelCount || index.column() >= Columns)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Rows are 0-based and channels 1-based: row 0 shows channel 1.
        return cellText(index.row() + 1, index.column());
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case 2:
        case 3:
        case 6:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case 5:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return QVariant();
    }
}

bool TimingGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const QString text = value.toString();
    // Committing a cell unchanged is not an edit: the record keeps its value.
    if (text == cellText(index.row() + 1, index.column()))
        return false;
    // The engine's own observer calls report an accepted edit, not this return value.
    return m_engine.setTimingCell(index.row() + 1, index.column(), text);
}

QVariant TimingGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < Columns) {
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(TimingTitles[section]);
        return QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags TimingGridModel::flags(const QModelIndex &index) const
{
    return cellFlags(index, m_engine.editable());
}

void TimingGridModel::timingChanged(int firstChannel, int lastChannel)
{
    // One signal covers all columns of the channel range. Channels 2 to 4 become rows 1 to 3 and
    // columns 0 to 6.
    emit dataChanged(index(firstChannel - 1, 0), index(lastChannel - 1, Columns - 1), {Qt::DisplayRole, Qt::EditRole});
}

void TimingGridModel::timingStatusChanged(int firstChannel, int lastChannel)
{
    // The Status and Total columns, each as one range.
    emit dataChanged(index(firstChannel - 1, 1), index(lastChannel - 1, 1), {Qt::DisplayRole, Qt::EditRole});
    // Columns 1 and 6 are not adjacent, so two signals are sent. A single range would also repaint
    // the edited columns 2 to 5 at every tick.
    emit dataChanged(index(firstChannel - 1, 6), index(lastChannel - 1, 6), {Qt::DisplayRole, Qt::EditRole});
}

// ---------------------------------------------------------------------------
// Curve grid

CurveGridModel::CurveGridModel(ProgramEngine &engine, QObject *parent) : QAbstractTableModel(parent), m_engine(engine)
{
    m_engine.addObserver(this);
}

CurveGridModel::~CurveGridModel()
{
    m_engine.removeObserver(this);
}

int CurveGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_engine.stepCount();
}

int CurveGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QString CurveGridModel::cellText(int k, int column) const
{
    // Rows beyond the engine's step count give an empty text rather than reading past the records.
    if (k < 1 || k > m_engine.stepCount())
        return QString();
    const CurveStep &s = m_engine.step(k);
    switch (column) {
    case 0:
        return numberCell(k);
    case 1:
        return ProgramText::runtimeText(s);
    case 2:
        // A blank bit shows an empty cell whatever the stored value.
        return (s.Blank & CurveStep::BlankDuration) ? QString() : FormatDurationShort(s.Duration);
    case 3:
        return (s.Blank & CurveStep::BlankVolt) ? QString() : ProgramText::twoDecimals(s.Volt);
    case 4:
        return (s.Blank & CurveStep::BlankAmp) ? QString() : ProgramText::twoDecimals(s.Amp);
    default:
        return QString();
    }
}

std::optional<QString> CurveGridModel::selectionInfo(int k, int column) const
{
    if (k < 1 || k > m_engine.stepCount())
        return std::nullopt;
    return ProgramText::curveCellInfo(m_engine.step(k), column);
}

QString CurveGridModel::selectionEndTime(int k) const
{
    // The whole step list goes to the formatter, which needs the steps up to k to find the end
    // time.
    return ProgramText::curveEndTime(m_engine.records().CurveSteps, k);
}

QVariant CurveGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_engine.stepCount() || index.column() >= Columns)
        return QVariant();
    const int k = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(k, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() >= 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        if (index.column() == 0)
            return QVariant();
        const int current = m_engine.currentStep();
        // With current step 3, rows 1 and 2 are grey, row 3 is green and later rows keep the
        // default colour. With current step 0, no row is coloured.
        if (k < current)
            return QColor(QRgb(GreyRgb));
        if (k == current)
            return QColor(QRgb(GreenRgb));
        return QVariant();
    }
    default:
        return QVariant();
    }
}

bool CurveGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const int k = index.row() + 1;
    const QString text = value.toString();
    const CurveStep &s = m_engine.step(k);
    // Column 2 maps to the duration bit and column 3 to the volt bit; any other column, meaning
    // column 4 here, maps to the amp bit.
    const std::uint8_t blankBit = index.column() == 2   ? CurveStep::BlankDuration
                                  : index.column() == 3 ? CurveStep::BlankVolt
                                                        : CurveStep::BlankAmp;
    // Committing a filled cell unchanged is not an edit: the record keeps its
    // exact value (1.234 V stays 1.234 V although the cell shows 1.23).
    if (!(s.Blank & blankBit) && text == cellText(k, index.column()))
        return false;
    return m_engine.setCurveCell(k, index.column(), text);
}

QVariant CurveGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < Columns) {
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(CurveTitles[section]);
        if (role == Qt::TextAlignmentRole)
            return int((section >= 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        return QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags CurveGridModel::flags(const QModelIndex &index) const
{
    return cellFlags(index, m_engine.editable());
}

void CurveGridModel::curveRowsChanged(int firstStep, int lastStep)
{
    ++m_changeSignals;
    // No role list is given, so colours are refreshed along with text; the current-step colours
    // depend on this.
    emit dataChanged(index(firstStep - 1, 0), index(lastStep - 1, Columns - 1));
}

void CurveGridModel::renumberFrom(int step)
{
    const int n = m_engine.stepCount();
    // Rows from step to the end shift and need redrawing. Inserting or removing the last row
    // leaves none, and no signal is sent.
    if (step <= n) {
        ++m_changeSignals;
        emit dataChanged(index(step - 1, 0), index(n - 1, Columns - 1));
    }
}

void CurveGridModel::curveAboutToInsert(int step)
{
    // The step is kept until curveInserted, which needs it. The engine must pair each about-to
    // call with its done call.
    m_structureStep = step;
    beginInsertRows(QModelIndex(), step - 1, step - 1);
}

void CurveGridModel::curveInserted()
{
    endInsertRows();
    // After inserting before step 4 of 10, the count is 11 and steps 5 to 11 are refreshed.
    renumberFrom(m_structureStep + 1);
}

void CurveGridModel::curveAboutToRemove(int step)
{
    m_structureStep = step;
    beginRemoveRows(QModelIndex(), step - 1, step - 1);
}

void CurveGridModel::curveRemoved()
{
    endRemoveRows();
    // After removing step 4 of 10, the count is 9 and steps 4 to 9 are refreshed.
    renumberFrom(m_structureStep);
}

void CurveGridModel::curveAboutToReset()
{
    // The begin and end reset pair brackets a wholesale replacement of the steps. Views drop all
    // row state in between.
    beginResetModel();
}

void CurveGridModel::curveReset()
{
    endResetModel();
}
