// Digital outputs, isolated relays and the power-sink options.
#pragma once

#include <QObject>

class QCheckBox;
class QWidget;
class TCheckGroup;

class FrontIO : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QCheckBox *interPsCb = nullptr;
        QCheckBox *outPsCb = nullptr;
        TCheckGroup *outsgb = nullptr;
        TCheckGroup *powersinkgb = nullptr;
        TCheckGroup *relaygb = nullptr;
        QCheckBox *rsdPsCb = nullptr;
    };

    // Binds the item clicks of the groups and the sink check boxes; the
    // input items (8..15 of each card) only show.
    FrontIO(QWidget *window, const Widgets &widgets);

    void outsgbItemClick(int i);
    void relaygbItemClick(int i);
    void powersinkgbItemClick(int i);
    void rsdPsCbChange();
    // At creation: the input items of outsgb and alloutsgb.
    void FormCreateInputs();

private:
    QWidget *m_window;   // where the card groups alloutsgb is found
    const Widgets m_ui;
};
