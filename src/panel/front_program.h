// The computer-side program of the main window: the engine with its host
// (what the engine reads, shows and sends through this window), the two
// editor grids (programsgrid on the hidden Program page, vacurvesg with
// Insert, Append and Delete on the "U/I curve" page) and the three items of
// the Control menu.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

struct ProgramRecords;

class CurveGridModel;
class FrontManual;
class FrontServices;
class ProgramEngine;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableView;
class QWidget;
class TCheckGroup;
class TimingGridModel;

class FrontProgram : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QLineEdit *amped = nullptr;
        QScrollBar *ampssb = nullptr;
        QPushButton *appendva = nullptr;
        QAction *curveposmn = nullptr;
        QPushButton *deleteva = nullptr;
        QPushButton *insertva = nullptr;
        QScrollBar *negampssb = nullptr;
        QScrollBar *negwattsb = nullptr;
        QPushButton *output = nullptr;
        TCheckGroup *outsgb = nullptr;
        QTableView *programsgrid = nullptr;
        QAction *restartm = nullptr;
        QLabel *restimel = nullptr;
        QAction *setactualmn = nullptr;
        QAction *statstopmenu = nullptr;
        QWidget *Tabcurve = nullptr;
        QTabWidget *tabInfo = nullptr;
        QLabel *totaltimel = nullptr;
        QLabel *tottimel = nullptr;
        QLabel *vacurla = nullptr;
        QTableView *vacurvesg = nullptr;
        QLineEdit *volted = nullptr;
        QScrollBar *voltsb = nullptr;
        QScrollBar *wattsb = nullptr;
    };

    // Makes the engine and the grids' models and binds the grids, the
    // buttons and the menu items START/STOP, Restart and Set position.
    FrontProgram(QObject *parent, FrontServices &services, const Widgets &widgets, FrontManual &manual);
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

    FrontServices &m_services;
    const Widgets m_ui;
    FrontManual &m_manual;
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
