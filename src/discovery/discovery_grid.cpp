/*
 * Drives a QTableWidget as the discovery grid. The constructor sets the columns, headings, widths,
 * row sizes and a delegate. Table rows sit one below the grid's own row numbers: grid row 0 is the
 * heading, and table row r shows grid row r + 1. ShowReply and SetCell create cell items when
 * first written, and ShowReply stores the unit's unaltered text beside the shown text so that
 * MarkOf can read the colour mark from it; the delegate draws that mark in the serial cell and
 * normalises committed address text through EditedText. An event filter on the viewport turns a
 * press near a row's lower edge into a drag that changes that row's height, and cell clicks and
 * editor keystrokes send status texts through the statusText callback.
 */
#include "discovery/discovery_grid.h"

#include "core/toolkit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

// Pixel widths indexed by Column; FillLastColumn later replaces the last one so that the column
// fills the table.
const int DiscoveryGrid::ColumnWidths[ColumnCount] = {156, 121, 122, 121, 53, 125, 539};
const char *const DiscoveryGrid::Headings[ColumnCount] = {
    "MAC Address", "IP Address", "Mask", "Gateway", "DHCP", "Serial Number", "User data",
};

namespace {

// Role for the unaltered reply text of the serial and user-data cells. SetCell clears it, so only
// what ShowReply stores afterwards carries it, and MarkOf falls back to the shown text when it is
// absent.
constexpr int RawTextRole = Qt::UserRole + 1;

}   // namespace

// Draws the cells (vertical grid lines, the serial-number cell with its
// mark) and edits the address cells.
class DiscoveryGridDelegate : public QStyledItemDelegate
{
public:
    // The grid is the delegate's QObject parent; m_grid gives the delegate MarkOf and the status
    // callback.
    explicit DiscoveryGridDelegate(DiscoveryGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Returning no editor keeps every column except IP, mask and gateway read-only, even when
        // an edit trigger fires on it.
        if (!DiscoveryGrid::Editable(index.column()))
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        // Each keystroke passes the editor's whole current text to the status line; the grid is
        // the connection's context, so the link ends with either the grid or the editor.
        QObject::connect(edit, &QLineEdit::textEdited, m_grid, [g = m_grid](const QString &text) {
            if (g->m_status)
                g->m_status(text);
        });
        Q_UNUSED(option);
        return edit;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return;
        // The committed text is normalised before it is stored; for an address column it goes
        // through StrToIp and then IpToStr.
        model->setData(index, DiscoveryGrid::EditedText(index.column(), edit->text()), Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The serial column is drawn here so that its colour mark can sit at the left; every other
        // column uses the default drawing.
        if (index.column() == DiscoveryGrid::ColSerial)
            paintSerial(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        // Vertical grid lines only.
        const QWidget *w = option.widget;
        // setShowGrid(false) in the constructor turns off the table's own grid, so each cell draws
        // only its right edge in the style's grid colour, which gives column lines without row
        // lines.
        const QStyle *style = w ? w->style() : QApplication::style();
        const QColor line = QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, w)));
        painter->save();
        painter->setPen(line);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    void paintSerial(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        // initStyleOption fills in the cell's text, font, palette and state, so the copy can be
        // drawn as the default path would draw it.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = opt.widget;
        const QStyle *style = w ? w->style() : QApplication::style();
        // The brush the grid prepared for the cell (selection included).
        opt.text.clear();
        // With the text cleared, the item draw paints only the background, selection and focus;
        // the text follows, 12 pixels in to leave room for the 8-pixel mark.
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        // The pen follows selection and enabled state, so the text stays readable on a selected
        // row.
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        const QRect textRect = opt.rect.adjusted(12, 2, 0, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The text is elided to the narrowed rectangle, so it never runs under the next column's
        // line.
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        // index.row() is the table row, so adding 1 gives the grid row that MarkOf expects; a row
        // without a mark gets no bar.
        if (const auto mark = m_grid->MarkOf(index.row() + 1))
            painter->fillRect(QRect(opt.rect.left(), opt.rect.top() + 1, 8, opt.rect.height() - 2), ToQColor(*mark));
        painter->restore();
    }

    DiscoveryGrid *m_grid;
};

// Headings the table lacks are created before their text is set. Each row starts 20 pixels high
// and cannot be dragged below 16.
DiscoveryGrid::DiscoveryGrid(QTableWidget *table, std::function<bool()> allowPudColour,
                             std::function<void(const QString &)> statusText, QObject *parent)
    : QObject(parent), m_table(table), m_allowPudColour(std::move(allowPudColour)), m_status(std::move(statusText))
{
    m_table->setColumnCount(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) {
        if (!m_table->horizontalHeaderItem(c))
            m_table->setHorizontalHeaderItem(c, new QTableWidgetItem);
        m_table->horizontalHeaderItem(c)->setText(QString::fromLatin1(Headings[c]));
        m_table->setColumnWidth(c, ColumnWidths[c]);
    }
    // With the vertical header hidden there is no row heading to drag, which is why the viewport's
    // event filter resizes rows.
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setMinimumSectionSize(16);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts on a double click, the edit key or any typed key; the delegate still refuses
    // the columns that are not addresses.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // There is no horizontal scroll bar; FillLastColumn fits the last column to the width instead.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_delegate = new DiscoveryGridDelegate(this);
    m_table->setItemDelegate(m_delegate);
    // DesignRows counts the heading, so the table gets 254 rows.
    SetRowCount(DesignRows);
    connect(m_table, &QTableWidget::cellClicked, this, &DiscoveryGrid::cellClicked);
    // Rows resizable: the cursor shows the grip over a row's lower edge.
    m_viewport = m_table->viewport();
    // Mouse tracking delivers moves with no button pressed, which lets the cursor change to the
    // split cursor over a row edge.
    m_viewport->setMouseTracking(true);
    m_viewport->installEventFilter(this);
}

int DiscoveryGrid::RowCount() const
{
    // One more than the table's rows, for the heading, which is the table's header and not one of
    // its rows.
    return m_table->rowCount() + 1;
}

void DiscoveryGrid::SetRowCount(int rows)
{
    // For example, SetRowCount(256) gives 255 table rows, and a count of 1 or less leaves the
    // table with none.
    m_table->setRowCount(qMax(0, rows - 1));
}

void DiscoveryGrid::ClearRows()
{
    // clearContents deletes the cell items but keeps the headings and the row count.
    m_table->clearContents();
}

void DiscoveryGrid::ClearRow(int row)
{
    // Row 0 is the heading, and rows past the end are ignored. takeItem hands the item over, so it
    // is deleted here and the cell is left empty.
    if (row < 1 || row >= RowCount())
        return;
    for (int c = 0; c < ColumnCount; ++c)
        delete m_table->takeItem(row - 1, c);
}

void DiscoveryGrid::ShowReply(int row, const ParsedReply &reply)
{
    // A reply below the minimum length leaves the row as it is, and row 0 would be the heading.
    if (reply.tooShort || row < 1)
        return;
    // Growing to row + 1 makes row the last grid row; for example row 300 on a grid of 255 sets
    // 301, giving 300 table rows.
    if (row >= RowCount())
        SetRowCount(row + 1);
    SetCell(ColMac, row, reply.mac);
    SetCell(ColIp, row, reply.ip);
    SetCell(ColMask, row, reply.mask);
    SetCell(ColGateway, row, reply.gateway);
    SetCell(ColSerial, row, reply.serial);
    SetCell(ColUserData, row, reply.userData);
    SetCell(ColDhcp, row, reply.dhcp);
    // SetCell has just cleared the raw role, so the raw texts are stored after it; the items exist
    // because SetCell created them.
    m_table->item(row - 1, ColSerial)->setData(RawTextRole, reply.serialRaw);
    m_table->item(row - 1, ColUserData)->setData(RawTextRole, reply.userDataRaw);
}

QString DiscoveryGrid::Cell(int col, int row) const
{
    if (row < 1 || row >= RowCount() || col < 0 || col >= ColumnCount)
        return {};
    const QTableWidgetItem *item = m_table->item(row - 1, col);
    // A cell that was never written has no item and reads as empty.
    return item ? item->text() : QString();
}

void DiscoveryGrid::SetCell(int col, int row, const QString &text)
{
    if (row < 1 || row >= RowCount() || col < 0 || col >= ColumnCount)
        return;
    QTableWidgetItem *item = m_table->item(row - 1, col);
    // Items are created on first write, with the editable flag only in the address columns, which
    // the edit triggers rely on.
    if (!item) {
        item = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (Editable(col))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        m_table->setItem(row - 1, col, item);
    }
    item->setText(text);
    // Writing through SetCell drops the raw text stored by ShowReply, so MarkOf then reads the
    // shown text.
    item->setData(RawTextRole, QVariant());
}

int DiscoveryGrid::SelectedRow() const
{
    const int r = m_table->currentRow();
    // With no current cell, the result is row 1, as if the first unit were selected.
    return r >= 0 ? r + 1 : 1;
}

std::optional<Colour> DiscoveryGrid::MarkOf(int row) const
{
    if (row < 1 || row >= RowCount())
        return std::nullopt;
    // raw prefers the stored reply text, with its zero bytes, over the text the cell shows.
    auto raw = [&](int col) {
        const QTableWidgetItem *item = m_table->item(row - 1, col);
        if (!item)
            return QString();
        const QVariant v = item->data(RawTextRole);
        return v.isValid() ? v.toString() : item->text();
    };
    // An unset allowPudColour callback counts as false. It is asked on every call, so a changed
    // setting shows at the next repaint.
    return ColourMark(raw(ColUserData), raw(ColSerial), m_allowPudColour && m_allowPudColour());
}

void DiscoveryGrid::FillLastColumn(int scrollBarWidth)
{
    int others = 0;
    for (int c = 0; c < ColumnCount - 1; ++c)
        others += m_table->columnWidth(c);
    // The last column gets the width left after the other columns, the scroll bar and a 5-pixel
    // margin, never below 0. With the design widths the others sum to 698, so a 1000-pixel table
    // with a 17-pixel bar gives 280.
    m_table->setColumnWidth(ColumnCount - 1, qMax(0, m_table->width() - others - scrollBarWidth - 5));
}

QString DiscoveryGrid::EditedText(int col, const QString &text)
{
    return Editable(col) ? IpToStr(StrToIp(text)) : text;
}

int DiscoveryGrid::RowEdgeAt(int y) const
{
    const int rows = m_table->rowCount();
    if (rows == 0)
        return -1;
    auto bottom = [&](int r) { return m_table->rowViewportPosition(r) + m_table->rowHeight(r); };
    // rowAt returns -1 below the last row; the last row's lower edge is still tried then, unless y
    // lies above that row's top.
    int r = m_table->rowAt(y);
    if (r < 0) {
        // Below the last row: its edge may still be near.
        r = rows - 1;
        if (y < m_table->rowViewportPosition(r))
            return -1;
    }
    // The edge of the row under y is tried first, then the row above, because y just inside a
    // row's top is near the previous row's bottom. With 20-pixel rows from 0, y 21 lies in row 1,
    // whose bottom is 40, so row 0 (bottom 20) is returned.
    if (qAbs(bottom(r) - y) <= RowGripPx)
        return r;
    if (r > 0 && qAbs(bottom(r - 1) - y) <= RowGripPx)
        return r - 1;
    return -1;
}

bool DiscoveryGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only the mouse over a living grid: the viewport also sends events while
    // the table is being destroyed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        // Returning true keeps the event from the table, so a press that starts a resize neither
        // selects a cell nor starts an edit.
        if (watched == m_viewport && RowResizeEvent(event))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The mouse over the cells: a press at a row's lower edge resizes that row
// until the button is released; the press selects nothing.
bool DiscoveryGrid::RowResizeEvent(QEvent *event)
{
    QWidget *viewport = m_viewport;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click at an edge also starts a resize, so it does not open an editor.
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        const int y = qRound(e->position().y());
        const int row = RowEdgeAt(y);
        if (row < 0)
            return false;
        // The drag keeps the press position and the height at the press, and every move computes
        // the height from these rather than from the previous move.
        m_resizingRow = row;
        m_resizeStartY = y;
        m_resizeStartHeight = m_table->rowHeight(row);
        viewport->setCursor(Qt::SplitVCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const int y = qRound(e->position().y());
        if (m_resizingRow >= 0) {
            // A move without the left button means the release was missed; the drag ends and the
            // move goes on to the table.
            if (!(e->buttons() & Qt::LeftButton)) {
                m_resizingRow = -1;   // the release went elsewhere
                return false;
            }
            const int minimum = m_table->verticalHeader()->minimumSectionSize();
            // For example, start height 20, press at y 40 and move to y 25 give 5, which is raised
            // to the minimum of 16.
            m_table->setRowHeight(m_resizingRow, qMax(minimum, m_resizeStartHeight + y - m_resizeStartY));
            return true;
        }
        // The cursor follows row edges only when no button is held, so it is left alone during a
        // selection drag.
        if (e->buttons() == Qt::NoButton) {
            if (RowEdgeAt(y) >= 0)
                viewport->setCursor(Qt::SplitVCursor);
            else
                viewport->unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        // A release that ends a resize is consumed, so the table does not treat it as the end of a
        // click on a cell.
        if (m_resizingRow < 0)
            return false;
        m_resizingRow = -1;
        return true;
    case QEvent::Leave:
        // During a drag the split cursor stays when the mouse leaves the viewport.
        if (m_resizingRow < 0)
            viewport->unsetCursor();
        return false;
    default:
        return false;
    }
}

// The table's row is one below the grid row. The status text shows the row's MAC and the clicked
// cell's text.
void DiscoveryGrid::cellClicked(int row, int col)
{
    if (m_status)
        m_status(DiscoveryText::CellClicked(Cell(ColMac, row + 1), Cell(col, row + 1)));
}
