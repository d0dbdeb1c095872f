// Digital outputs, isolated relays and the power-sink options.
#include "panel/front_io.h"

#include "core/router.h"
#include "core/toolkit.h"

#include <QCheckBox>

FrontIO::FrontIO(QWidget *window, const Widgets &widgets) : QObject(window), m_window(window), m_ui(widgets)
{
    const Widgets *ui = &m_ui;
    Toolkit::bindItemClick(ui->outsgb, [this](int i) { outsgbItemClick(i); });
    Toolkit::bindItemClick(ui->relaygb, [this](int i) { relaygbItemClick(i); });
    Toolkit::bindItemClick(ui->powersinkgb, [this](int i) { powersinkgbItemClick(i); });
    for (QCheckBox *box : {ui->rsdPsCb, ui->interPsCb, ui->outPsCb})
        Toolkit::bindCheckClick(box, [this] { rsdPsCbChange(); });
}

void FrontIO::FormCreateInputs()
{
    const Widgets *ui = &m_ui;
    for (int i = 8; i < 16 && i < ui->outsgb->count(); ++i)
        ui->outsgb->setItemEnabled(i, false);
    if (auto *all = m_window->findChild<TCheckGroup *>(QStringLiteral("alloutsgb")))
        for (int card = 0; card < 4; ++card)
            for (int i = 8; i < 16; ++i)
                if (card * 16 + i < all->count())
                    all->setItemColour(card * 16 + i, 0x808000);
}

void FrontIO::outsgbItemClick(int i)
{
    if (i < 0 || i > 7)
        return;   // items 8..15 only show the inputs
    // XOR flips only bit i, so a second click on the same item undoes the first; clicking item 3
    // flips the bit of value 8.
    Wanted.DioOutWanted = Wanted.DioOutWanted ^ (1 << i);
    Router::sendComm(CC_SEND_DIGITAL_OUTPUTS);
}

void FrontIO::relaygbItemClick(int i)
{
    if (i < 0 || i > 3)
        return;
    // Bits 0..3 of IsoRelays follow items 0..3, each click flipping one relay's bit before the
    // relays are sent.
    Wanted.IsoRelays = Wanted.IsoRelays ^ (1 << i);
    Router::sendComm(CC_SEND_RELAYS);
}

void FrontIO::powersinkgbItemClick(int)
{
    auto *g = m_ui.powersinkgb;
    // Checked items add up as bits: items 1 and 3 checked give 2 + 8 = 10.
    std::int32_t s = 0;
    for (int k = 0; k < 4 && k < g->count(); ++k)
        if (g->checked(k))
            s += 1 << k;
    Wanted.SinkSettings = s;
    Router::sendComm(CC_SEND_SINK);
}

void FrontIO::rsdPsCbChange()
{
    // While SinkBoxesUpdating is set, a change of the boxes sends nothing.
    if (Windows->SinkBoxesUpdating)
        return;
    const Widgets *ui = &m_ui;
    // Rebuilt from the three boxes alone, so bit 0 always ends up 0 here: rsd and out checked give
    // 2 + 8 = 10.
    Wanted.SinkSettings = (ui->rsdPsCb->isChecked() ? 2 : 0) + (ui->interPsCb->isChecked() ? 4 : 0)
                          + (ui->outPsCb->isChecked() ? 8 : 0);
    Router::sendComm(CC_SEND_SINK);
}
