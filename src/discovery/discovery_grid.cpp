#include "discovery/discovery_grid.h"

#include "core/toolkit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

const int DiscoveryGrid::ColumnWidths[ColumnCount] = {156, 121, 122, 121, 53, 125, 539};
const char *const DiscoveryGrid::Headings[ColumnCount] = {
    "MAC Address", "IP Address", "Mask", "Gateway", "DHCP", "Serial Number", "User data",
};

namespace {

constexpr int RawTextRole = Qt::UserRole + 1;

} // namespace

// Draws the cells (vertical grid lines, the serial-number cell with its
// mark) and edits the address cells.
class DiscoveryGridDelegate : public QStyledItemDelegate
{
public:
    explicit DiscoveryGridDelegate(DiscoveryGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!DiscoveryGrid::Editable(index.column()))
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        QObject::connect(edit, &QLineEdit::textEdited, grid_, [g = grid_](const QString &text) {
            if (g->status_)
                g->status_(text);
        });
        Q_UNUSED(option);
        return edit;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return;
        model->setData(index, DiscoveryGrid::EditedText(index.column(), edit->text()), Qt::EditRole);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == DiscoveryGrid::ColSerial)
            paintSerial(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        // Vertical grid lines only.
        const QWidget *w = option.widget;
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
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = opt.widget;
        const QStyle *style = w ? w->style() : QApplication::style();
        // The brush the grid prepared for the cell (selection included).
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        const QRect textRect = opt.rect.adjusted(12, 2, 0, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        if (const auto mark = grid_->MarkOf(index.row() + 1))
            painter->fillRect(QRect(opt.rect.left(), opt.rect.top() + 1, 8, opt.rect.height() - 2), ToQColor(*mark));
        painter->restore();
    }

    DiscoveryGrid *grid_;
};

DiscoveryGrid::DiscoveryGrid(QTableWidget *table, std::function<bool()> allowPudColour,
                             std::function<void(const QString &)> statusText, QObject *parent)
    : QObject(parent), table_(table), allowPudColour_(std::move(allowPudColour)), status_(std::move(statusText))
{
    table_->setColumnCount(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) {
        if (!table_->horizontalHeaderItem(c))
            table_->setHorizontalHeaderItem(c, new QTableWidgetItem);
        table_->horizontalHeaderItem(c)->setText(QString::fromLatin1(Headings[c]));
        table_->setColumnWidth(c, ColumnWidths[c]);
    }
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setMinimumSectionSize(16);
    table_->verticalHeader()->setDefaultSectionSize(20);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delegate_ = new DiscoveryGridDelegate(this);
    table_->setItemDelegate(delegate_);
    SetRowCount(DesignRows);
    connect(table_, &QTableWidget::cellClicked, this, &DiscoveryGrid::cellClicked);
    // Rows resizable: the cursor shows the grip over a row's lower edge.
    viewport_ = table_->viewport();
    viewport_->setMouseTracking(true);
    viewport_->installEventFilter(this);
}

int DiscoveryGrid::RowCount() const
{
    return table_->rowCount() + 1;
}

void DiscoveryGrid::SetRowCount(int rows)
{
    table_->setRowCount(qMax(0, rows - 1));
}

void DiscoveryGrid::ClearRows()
{
    table_->clearContents();
}

void DiscoveryGrid::ClearRow(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    for (int c = 0; c < ColumnCount; ++c)
        delete table_->takeItem(row - 1, c);
}

void DiscoveryGrid::ShowReply(int row, const ParsedReply &reply)
{
    if (reply.tooShort || row < 1)
        return;
    if (row >= RowCount())
        SetRowCount(row + 1);
    SetCell(ColMac, row, reply.mac);
    SetCell(ColIp, row, reply.ip);
    SetCell(ColMask, row, reply.mask);
    SetCell(ColGateway, row, reply.gateway);
    SetCell(ColSerial, row, reply.serial);
    SetCell(ColUserData, row, reply.userData);
    SetCell(ColDhcp, row, reply.dhcp);
    table_->item(row - 1, ColSerial)->setData(RawTextRole, reply.serialRaw);
    table_->item(row - 1, ColUserData)->setData(RawTextRole, reply.userDataRaw);
}

QString DiscoveryGrid::Cell(int col, int row) const
{
    if (row < 1 || row >= RowCount() || col < 0 || col >= ColumnCount)
        return {};
    const QTableWidgetItem *item = table_->item(row - 1, col);
    return item ? item->text() : QString();
}

void DiscoveryGrid::SetCell(int col, int row, const QString &text)
{
    if (row < 1 || row >= RowCount() || col < 0 || col >= ColumnCount)
        return;
    QTableWidgetItem *item = table_->item(row - 1, col);
    if (!item) {
        item = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (Editable(col))
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        table_->setItem(row - 1, col, item);
    }
    item->setText(text);
    item->setData(RawTextRole, QVariant());
}

int DiscoveryGrid::SelectedRow() const
{
    const int r = table_->currentRow();
    return r >= 0 ? r + 1 : 1;
}

std::optional<Colour> DiscoveryGrid::MarkOf(int row) const
{
    if (row < 1 || row >= RowCount())
        return std::nullopt;
    auto raw = [&](int col) {
        const QTableWidgetItem *item = table_->item(row - 1, col);
        if (!item)
            return QString();
        const QVariant v = item->data(RawTextRole);
        return v.isValid() ? v.toString() : item->text();
    };
    return ColourMark(raw(ColUserData), raw(ColSerial), allowPudColour_ && allowPudColour_());
}

void DiscoveryGrid::FillLastColumn(int scrollBarWidth)
{
    int others = 0;
    for (int c = 0; c < ColumnCount - 1; ++c)
        others += table_->columnWidth(c);
    table_->setColumnWidth(ColumnCount - 1, qMax(0, table_->width() - others - scrollBarWidth - 5));
}

QString DiscoveryGrid::EditedText(int col, const QString &text)
{
    return Editable(col) ? IpToStr(StrToIp(text)) : text;
}

int DiscoveryGrid::RowEdgeAt(int y) const
{
    const int rows = table_->rowCount();
    if (rows == 0)
        return -1;
    auto bottom = [&](int r) { return table_->rowViewportPosition(r) + table_->rowHeight(r); };
    int r = table_->rowAt(y);
    if (r < 0) {
        // Below the last row: its edge may still be near.
        r = rows - 1;
        if (y < table_->rowViewportPosition(r))
            return -1;
    }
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
        if (watched == viewport_ && RowResizeEvent(event))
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
    QWidget *viewport = viewport_;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        const int y = qRound(e->position().y());
        const int row = RowEdgeAt(y);
        if (row < 0)
            return false;
        resizingRow_ = row;
        resizeStartY_ = y;
        resizeStartHeight_ = table_->rowHeight(row);
        viewport->setCursor(Qt::SplitVCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const int y = qRound(e->position().y());
        if (resizingRow_ >= 0) {
            if (!(e->buttons() & Qt::LeftButton)) {
                resizingRow_ = -1;   // the release went elsewhere
                return false;
            }
            const int minimum = table_->verticalHeader()->minimumSectionSize();
            table_->setRowHeight(resizingRow_, qMax(minimum, resizeStartHeight_ + y - resizeStartY_));
            return true;
        }
        if (e->buttons() == Qt::NoButton) {
            if (RowEdgeAt(y) >= 0)
                viewport->setCursor(Qt::SplitVCursor);
            else
                viewport->unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (resizingRow_ < 0)
            return false;
        resizingRow_ = -1;
        return true;
    case QEvent::Leave:
        if (resizingRow_ < 0)
            viewport->unsetCursor();
        return false;
    default:
        return false;
    }
}

void DiscoveryGrid::cellClicked(int row, int col)
{
    if (status_)
        status_(DiscoveryText::CellClicked(Cell(ColMac, row + 1), Cell(col, row + 1)));
}
