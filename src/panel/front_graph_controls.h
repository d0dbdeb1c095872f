// Graph controls of the main window: what the docked graph window draws.
//
// The "View" menu's trace items (Voltage, Current, Power, Resistance, Whole
// Graph time), the fixed and adaptive scale items, "Clear Graph!", and the
// four large displays, whose click toggles their trace. The handlers set the
// process-wide flags of Graph (ShowVolt ..., FixedScale, AdaptiveScale); the
// graph reads them at its next drawing, nothing here asks for one. The
// history itself is cleared here (under GraphLock).
//
// FE_GRAPH_SAMPLE reaches GraphUpdate after the low-power pause of "Pause
// Graph on Low Power" (WMFrontEvent), which hands the new point to the graph
// window.
#pragma once

#include <QObject>

class QAction;
class QLabel;
class QWidget;

class FrontGraphControls : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QAction *adaptfixmn = nullptr;
        QAction *ClerGraphMN = nullptr;
        QAction *currcvisMN = nullptr;
        QAction *fixedscalemn = nullptr;
        QAction *graphtimevisMN = nullptr;
        QAction *powcvisMN = nullptr;
        QAction *rescvisMN = nullptr;
        QLabel *stata = nullptr;
        QLabel *statp = nullptr;
        QLabel *statr = nullptr;
        QLabel *statv = nullptr;
        QAction *voltcvisMN = nullptr;
    };

    // Binds the menu items and the clicks on statv, stata, statp and statr.
    FrontGraphControls(QObject *parent, const Widgets &widgets);

    void ClerGraphMNClick();
    void voltcvisMNClick();
    void currcvisMNClick();
    void powcvisMNClick();
    void rescvisMNClick();
    void graphtimevisMNClick();
    void fixedscalemnClick();
    void adaptfixmnClick();
    // The large displays: invert their trace item, then run its handler.
    void statvClick();
    void stataClick();
    void statpClick();
    void statrClick();

    // FE_GRAPH_SAMPLE: the graph window takes the new point.
    void GraphUpdate();
    // The main window is shown: the scale flags take the items' states (the
    // adaptive item starts enabled, as the form has it).
    void FormShowGraphControls();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Widgets m_ui;
    QLabel *m_statv = nullptr, *m_stata = nullptr, *m_statp = nullptr, *m_statr = nullptr;
    QWidget *m_pressed = nullptr;   // the display the left button went down on
};
