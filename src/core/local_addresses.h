// This machine's IPv4 addresses as the address list text that the
// communication window shows and the discovery broadcasts from.
#pragma once

#include <QString>
#include <QStringList>

// The local address list text: the entries without the IPv6 ones (any
// containing ':'), joined by ',' with a final ','. None left gives ",".
QString LocalIpListText(const QStringList &addresses);
// Of a machine's IPv4 addresses those worth broadcasting from: the
// non-loopback ones, or the loopback ones when there are no others.
QStringList BroadcastableAddresses(const QStringList &addresses);

// This machine's IPv4 interface addresses as a comma-terminated list (no
// name lookup): the non-loopback ones, or the loopback ones when there are
// no others; "," when there is none.
QString LocalIPList();
