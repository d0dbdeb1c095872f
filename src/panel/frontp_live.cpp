// The main window's methods of the live areas: displays, capabilities,
// manual control and I/O. Each runs through the window's FrontLive.
#include "panel/frontlive.h"

#include "core/router.h"
#include "panel/front_window.h"
#include "core/toolkit.h"
#include "ui_PsuFrontpF.h"

namespace {
// Created with the first use (FormCreate fills the displays before the
// handlers are bound).
FrontLive *Live(TPsuFrontpF *w)
{
    // Every forwarder below goes through here, so whichever runs first builds the FrontLive and
    // later calls reuse the registered instance.
    if (FrontLive *l = FrontLive::instance())
        return l;
    // The new object registers itself in its constructor and is parented to the window, so it is
    // built only once per registered instance.
    return new FrontLive(w);
}
} // namespace

void TPsuFrontpF::UpdateDisplays(bool withTexts, int cycleMs) { Live(this)->UpdateDisplays(withTexts, cycleMs); }
void TPsuFrontpF::clearstatmnClick() { Live(this)->clearstatmnClick(); }
void TPsuFrontpF::cur_filter_mnClick() { Live(this)->cur_filter_mnClick(); }
// Does not use FrontLive; it only posts a redraw request to the graph's receiver.
void TPsuFrontpF::runpanClick() { Router::postMessage(hGraph, WM_GRAPH, GR_REDRAW, 0); }
void TPsuFrontpF::ShowWebStatus() { Toolkit::SetPlainText(ui->psuwebinfl, WebStatusText); }

void TPsuFrontpF::ApplyDeviceCapabilities() { Live(this)->ApplyDeviceCapabilities(); }

void TPsuFrontpF::SendSetpoints(bool slow) { Live(this)->SendSetpoints(slow); }
void TPsuFrontpF::FormShowManual() { Live(this)->FormShowManual(); }
void TPsuFrontpF::SetOutputPanelColour(Colour c) { ui->outpan->setColour(c); }
void TPsuFrontpF::OutputToggleOff() { ui->output->setChecked(false); }   // runs OutputToggled on a change
void TPsuFrontpF::singlemeasuremnClick() { Live(this)->singlemeasuremnClick(); }
void TPsuFrontpF::animateMNClick() { Live(this)->animateMNClick(); }
void TPsuFrontpF::OutputMNClick() { Live(this)->OutputMNClick(); }
void TPsuFrontpF::nastprudExecute() { Live(this)->RunAction('A'); }
void TPsuFrontpF::nastvoltExecute() { Live(this)->RunAction('V'); }
void TPsuFrontpF::nastwattExecute() { Live(this)->RunAction('W'); }
void TPsuFrontpF::manualmodeaExecute() { Live(this)->RunAction('M'); }
void TPsuFrontpF::nastavnegiExecute() { Live(this)->RunAction('N'); }
void TPsuFrontpF::nastavnegwExecute() { Live(this)->RunAction('E'); }

void TPsuFrontpF::FormCreateInputs()
{
    // Called only so that FrontLive exists, with its handlers bound, before the groups are
    // adjusted.
    FrontLive *live = Live(this);
    Q_UNUSED(live);
    // Disables items 8–15 of outsgb, stopping at count() so a shorter group is only changed up to
    // its end.
    for (int i = 8; i < 16 && i < ui->outsgb->count(); ++i)
        ui->outsgb->setItemEnabled(i, false);
    // alloutsgb is laid out as four cards of 16 items, and items 8–15 of each card get this
    // colour; card 2, for example, covers indexes 40–47. The group is skipped when no child has
    // that name.
    if (auto *all = findChild<TCheckGroup *>(QStringLiteral("alloutsgb")))
        for (int card = 0; card < 4; ++card)
            for (int i = 8; i < 16; ++i)
                if (card * 16 + i < all->count())
                    all->setItemColour(card * 16 + i, 0x808000);
}
