// The computer-side program of the main window: the engine with its host
// (what the engine reads, shows and sends through this window), the two
// editor grids (programsgrid on the hidden Program page, vacurvesg with
// Insert, Append and Delete on the "U/I curve" page) and the three items of
// the Control menu.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <memory>

class CurveGridModel;
class ProgramEngine;
class TimingGridModel;
class TPsuFrontpF;
struct ProgramRecords;

class FrontProgram : public QObject
{
    Q_OBJECT
public:
    // Makes the engine and the grids' models and binds the grids, the
    // buttons and the menu items START/STOP, Restart and Set position.
    explicit FrontProgram(TPsuFrontpF *window);
    ~FrontProgram() override;

    ProgramEngine &Engine() { return *m_engine; }
    TimingGridModel *TimingModel() const { return m_timingModel; }
    CurveGridModel *CurveModel() const { return m_curveModel; }

    // The engine's tick (FE_MEASUREMENT while the program runs, the
    // settings and program-file loads).
    void ProgramTick();
    void statstopmenuClick();
    void restartmClick();
    void setactualmnClick();
    void vacurvesgDblClick();
    void insertvaClick();
    void appendvaClick();
    void deletevaClick();

    // A program read from the settings file takes the place of the one in
    // the grids (no tick; the caller runs one).
    void ReplaceProgram(const ProgramRecords &program);
    // Before a save: the grids hold a complete program (every V and A cell
    // a number). Otherwise the message is shown and the answer is false.
    bool CheckForSave();

    // What follows the running state: the caption of statstopmenu ("S&TOP"
    // while the program runs, "S&TART" otherwise) and the editing buttons
    // (enabled only while it is stopped). Runs after each operation here and
    // at every measurement; the main timer may run it as well.
    void ShowRunState();
    static QString StartStopCaption(bool running);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Host;
    void bind();
    void curveCellSelected(int step, int column);
    void timingCellSelected(int channel, int column);
    // The curve grid's current row, set by the engine (the selection labels
    // stay as the engine wrote them).
    void selectCurveRow(int step);
    int currentCurveStep() const;

    TPsuFrontpF *w;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ProgramEngine> m_engine;
    TimingGridModel *m_timingModel = nullptr;
    CurveGridModel *m_curveModel = nullptr;
    bool m_engineSelects = false;
    QPointer<QWidget> m_page;          // Tabcurve (the pages' size)
    QPointer<QWidget> m_curveGrid;     // vacurvesg
    QPointer<QWidget> m_timingGrid;    // programsgrid
    QPointer<QWidget> m_timingLabel;   // totaltimel
};
