// Digital outputs, isolated relays and the power-sink options.
#pragma once

#include <QObject>

class TPsuFrontpF;

class FrontIO : public QObject
{
    Q_OBJECT
public:
    // Binds the item clicks of the groups and the sink check boxes; the
    // input items (8..15 of each card) only show.
    explicit FrontIO(TPsuFrontpF *window);

    void outsgbItemClick(int i);
    void relaygbItemClick(int i);
    void powersinkgbItemClick(int i);
    void rsdPsCbChange();
    // At creation: the input items of outsgb and alloutsgb.
    void FormCreateInputs();

private:

    TPsuFrontpF *w;
};
