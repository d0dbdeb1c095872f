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
    if (m_commandRunning) {
        SetStatusText(DiscoveryText::CommandBusy);
        return;
    }
    m_commandRunning = true;
    UpdateBusyButtons();
    const QPointer<TDiscoveryF> self(this);

    // The command works on this row, and on the unit it lists now, to its
    // end (a search during its waits may refill the row's slot).
    const int row = m_grid->SelectedRow();
    const QByteArray mac = MacOfReply(UdpNet().Replies.Slot(row));
    if (kind == Setup::StaticAddress) {
        m_staticIp = StrToIp(m_grid->Cell(DiscoveryGrid::ColIp, row));
        m_staticMask = StrToIp(m_grid->Cell(DiscoveryGrid::ColMask, row));
        m_staticGateway = StrToIp(m_grid->Cell(DiscoveryGrid::ColGateway, row));
    }
    ApplyInterfaceMode();
    const InterfaceChoice choice = UdpNet().Interface;
    const QStringList entries = SendAddressEntries(
        SendAddressText(choice, choice.mode == InterfaceMode::All ? LocalIPList() : QString()));
    const QString code = m_hooks.configAccessCode();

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
                const auto address = StaticAddressDatagram(mac, m_staticIp, m_staticMask, m_staticGateway);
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
                SetStatusText(DiscoveryText::StaticIpOn(entry, m_staticIp));
                break;
            }
            }
        }
    }

    m_commandRunning = false;
    UpdateBusyButtons();
    if (m_closePending)
        Router::postMessage(handle(), WM_DISCOVERY, DN_CLOSE, 0);
}
