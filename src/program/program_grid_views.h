// The views of the program editor's grids: editors of their cells (pick
// lists for Blink and Active, the number filter for V and A) and the set-up
// of a QTableView as the timing grid programsgrid or the curve grid
// vacurvesg.
#pragma once

#include <QStyledItemDelegate>

class QTableView;
class TimingGridModel;
class CurveGridModel;

// Timing grid: column 4 picks "Light" or "Blink" (11 drop-down rows),
// column 5 "ON" or "off"; the other columns edit their text.
class TimingGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Curve grid: typed characters of the V and A cells pass the floating-point
// key filter (',' becomes '.', letters other than E are swallowed).
class CurveGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Model, delegate, column widths, headers and scroll bars of the two grids.
// The number column 0 stays in the model (the vertical header is hidden).
void configureTimingView(QTableView *view, TimingGridModel *model);
void configureCurveView(QTableView *view, CurveGridModel *model);

inline const char *CurveGridHint = " [Shift] + Double Click on Runtime to set Voltage and Current ";
