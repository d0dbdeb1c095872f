/*
 * Sets up the editors of the program editor's two grid views and applies their shared and per-grid
 * view settings. The two delegates only replace or decorate the editor for a few columns and hand
 * every other column back to QStyledItemDelegate. The configure functions must run after the
 * grids' models exist, because they attach the model first and then size its columns. Each
 * function creates its delegate with the view as parent, so the delegate lives as long as the
 * view.
 */
#include "program/program_grid_views.h"

#include "core/text_formats.h"
#include "program/program_grid_models.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

QWidget *TimingGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    // Only columns 4 and 5 get a pick list, and Qt deletes the combo box with its parent when
    // editing ends.
    if (index.column() == 4 || index.column() == 5) {
        auto *combo = new QComboBox(parent);
        if (index.column() == 4)
            combo->addItems({QStringLiteral("Light"), QStringLiteral("Blink")});
        else
            combo->addItems({QStringLiteral("ON"), QStringLiteral("off")});
        combo->setMaxVisibleItems(11);
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TimingGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A combo box here can only come from createEditor for column 4 or 5. The item whose text
    // equals the model's EditRole text is selected, so the model must give one of the listed
    // words.
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TimingGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The model receives the chosen item's text, such as "Blink" or "off", not its index, so
        // its setData must accept these words.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QWidget *CurveGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The filter is added only when the default editor really is a line edit. Its parent is the
    // editor, so it is deleted with it.
    if ((index.column() == 3 || index.column() == 4) && qobject_cast<QLineEdit *>(editor))
        editor->installEventFilter(new NumericKeyFilter(NumericKeyFilter::Float, editor));
    return editor;
}

namespace {

void configureCommon(QTableView *view)
{
    // The row height below still applies to the hidden header: it is each row's height, which is
    // the font's line height plus 6 pixels.
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing into a selected cell start editing straight away, so the key
    // filter of the curve grid sees the first typed character too.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    view->setTabKeyNavigation(true);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
}

}   // namespace

void configureTimingView(QTableView *view, TimingGridModel *model)
{
    // The model is set first, because the header ignores widths for columns it does not have yet.
    view->setModel(model);
    view->setItemDelegate(new TimingGridDelegate(view));
    configureCommon(view);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // With both scroll bars off, every row and column of the timing grid must fit in the view's
    // size.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Columns counts the entries of ColumnWidths, and column c gets entry c.
    for (int c = 0; c < TimingGridModel::Columns; ++c)
        view->setColumnWidth(c, TimingGridModel::ColumnWidths[static_cast<size_t>(c)]);
}

void configureCurveView(QTableView *view, CurveGridModel *model)
{
    view->setModel(model);
    view->setItemDelegate(new CurveGridDelegate(view));
    configureCommon(view);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);   // the current row is highlighted
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar stays visible even when every step fits, so the column widths never shift
    // when rows are added.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->horizontalHeader()->setSectionsClickable(true);
    for (int c = 0; c < CurveGridModel::Columns; ++c)
        view->setColumnWidth(c, CurveGridModel::ColumnWidths[static_cast<size_t>(c)]);
    view->setToolTip(QString::fromLatin1(CurveGridHint));
}
