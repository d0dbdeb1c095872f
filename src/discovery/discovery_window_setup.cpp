// The network set-up commands of the discovery window: Enable DHCP,
// Disable DHCP and Set static address, each sent to the unit of the
// selected row from every entry of the send-address list.
#include "discovery/discovery_grid.h"
#include "discovery/discovery_rules.h"
#include "discovery/discovery_window.h"

#include "core/delay.h"
#include "core/shared_state.h"

#include "ui_DiscoveryF.h"

#include <QPointer>

void TDiscoveryF::SetDHCPbClick()
{
    RunSetup(Setup::EnableDhcp);
}

void TDiscoveryF::DisableDHCPbClick()
{
    RunSetup(Setup::DisableDhcp);
}

void TDiscoveryF::SetStaticAddrBClick()
{
    RunSetup(Setup::StaticAddress);
}

// The waits of the static address process events, so other handlers run
// inside them: a second set-up command is refused until this one ends, a
// close stays pending (the close query refuses while a command runs) and a
// window freed from outside meanwhile ends the command at once.
void TDiscoveryF::RunSetup(Setup kind)
{
    if (commandRunning_) {
        SetStatusText(DiscoveryText::CommandBusy);
        return;
    }
    commandRunning_ = true;
    UpdateBusyButtons();
    const QPointer<TDiscoveryF> self(this);

    // The command works on this row, and on the unit it lists now, to its
    // end (a search during its waits may refill the row's slot).
    const int row = grid_->SelectedRow();
    const QByteArray mac = MacOfReply(UdpNet().Replies.Slot(row));
    if (kind == Setup::StaticAddress) {
        staticIp_ = StrToIp(grid_->Cell(DiscoveryGrid::ColIp, row));
        staticMask_ = StrToIp(grid_->Cell(DiscoveryGrid::ColMask, row));
        staticGateway_ = StrToIp(grid_->Cell(DiscoveryGrid::ColGateway, row));
    }
    ApplyInterfaceMode();
    const InterfaceChoice choice = UdpNet().Interface;
    const QStringList entries =
        SendAddressEntries(SendAddressText(choice, choice.mode == InterfaceMode::All ? LocalIPList() : QString()));
    const QString code = hooks_.configAccessCode();

    if (!IsValidAccessCode(code)) {
        SetStatusText(DiscoveryText::BadAccessCode);
    } else {
        for (const QString &entry : entries) {
            switch (kind) {
            case Setup::EnableDhcp:
                SendUdpConfig(entry, DhcpSwitchDatagram(mac, true, code), choice.mode);
                SetStatusText(DiscoveryText::EnableDhcpOn(entry));
                break;
            case Setup::DisableDhcp:
                SendUdpConfig(entry, DhcpSwitchDatagram(mac, false, code), choice.mode);
                SetStatusText(DiscoveryText::DisableDhcpOn(entry));
                break;
            case Setup::StaticAddress: {
                SendUdpConfig(entry, DhcpSwitchDatagram(mac, false, code), choice.mode);
                Delay(StaticSwitchWaitMs);
                if (!self)
                    return;
                const auto address = StaticAddressDatagram(mac, staticIp_, staticMask_, staticGateway_);
                if (!address) {
                    SetStatusText(DiscoveryText::AddressTooShort);
                    Delay(NextEntryWaitMs);
                    if (!self)
                        return;
                    continue;
                }
                SendUdpConfig(entry, *address, choice.mode);
                Delay(StaticCommitWaitMs);
                if (!self)
                    return;
                SendUdpConfig(entry, CommitDatagram(mac), choice.mode);
                SetStatusText(DiscoveryText::StaticIpOn(entry, staticIp_));
                break;
            }
            }
        }
    }

    commandRunning_ = false;
    UpdateBusyButtons();
    if (closePending_)
        Router::postMessage(handle(), WM_DISCOVERY, DN_CLOSE, 0);
}
