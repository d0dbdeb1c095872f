// The two grids of the program editor as table models over the engine's
// records: the timing grid programsgrid (8 channels x 7 columns) and the
// curve grid vacurvesg (one row per step, 5 columns). Column numbers are
// those of the grids (column 0 holds the channel or step number; the
// header row is the view's horizontal header).
//
// The records are what the cells show: an edit writes its value into the
// record at once, and a cell the user has not changed keeps the record's
// exact value (3725 s stays 3725 s although the cell shows "1h 2m").
// The engine reports its changes in ranges; each range becomes one
// dataChanged.
#pragma once

#include "program/program_engine.h"

#include <QAbstractTableModel>
#include <array>

class TimingGridModel : public QAbstractTableModel, public ProgramObserver
{
    Q_OBJECT
public:
    static constexpr int Columns = 7;
    static constexpr std::array<int, Columns> ColumnWidths{55, 106, 64, 64, 61, 50, 64};

    explicit TimingGridModel(ProgramEngine &engine, QObject *parent = nullptr);
    ~TimingGridModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of a cell (row = channel 1 .. 8).
    QString cellText(int channel, int column) const;
    // The column a selection of (channel, column) moves to: the Status
    // column is never edited, its selection moves to ON.
    static int selectColumn(int column) { return column == 1 ? 2 : column; }
    // Label totaltimel for the selected cell.
    std::optional<QString> selectionInfo(int channel, int column) const;

    void timingChanged(int firstChannel, int lastChannel) override;
    void timingStatusChanged(int firstChannel, int lastChannel) override;

private:
    ProgramEngine &m_engine;
};

class CurveGridModel : public QAbstractTableModel, public ProgramObserver
{
    Q_OBJECT
public:
    static constexpr int Columns = 5;
    static constexpr std::array<int, Columns> ColumnWidths{48, 105, 72, 64, 66};
    static constexpr unsigned GreyRgb = 0x808080;    // rows before the current step
    static constexpr unsigned GreenRgb = 0x008000;   // the current step

    explicit CurveGridModel(ProgramEngine &engine, QObject *parent = nullptr);
    ~CurveGridModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The text of a cell (step 1 .. stepCount()).
    QString cellText(int step, int column) const;
    // Labels for the selected cell: vacurla (columns 2 .. 4) and restimel
    // (the time at which the step ends).
    std::optional<QString> selectionInfo(int step, int column) const;
    QString selectionEndTime(int step) const;

    // Buttons Insert (above the current row), Append and Delete.
    bool insertAbove(int step) { return m_engine.insertStep(step); }
    bool append() { return m_engine.appendStep(); }
    bool remove(int step) { return m_engine.deleteStep(step); }

    // Number of dataChanged signals sent (for measurements).
    quint64 changeSignals() const { return m_changeSignals; }

    void curveRowsChanged(int firstStep, int lastStep) override;
    void curveAboutToInsert(int step) override;
    void curveInserted() override;
    void curveAboutToRemove(int step) override;
    void curveRemoved() override;
    void curveAboutToReset() override;
    void curveReset() override;

private:
    void renumberFrom(int step);

    ProgramEngine &m_engine;
    int m_structureStep = 0;
    quint64 m_changeSignals = 0;
};
