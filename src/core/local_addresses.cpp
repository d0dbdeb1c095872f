/*
 * Collects the IPv4 addresses of the interfaces that are up and keeps the non-loopback ones, or
 * the loopback ones when nothing else is left. The result is formatted as a comma-terminated list.
 */
#include "core/local_addresses.h"

#include <QNetworkInterface>

QString LocalIpListText(const QStringList &addresses)
{
    QStringList kept;
    for (const QString &a : addresses)
        if (!a.contains(QLatin1Char(':')))
            kept << a;
    return kept.join(QLatin1Char(',')) + QLatin1Char(',');
}

QStringList BroadcastableAddresses(const QStringList &addresses)
{
    QStringList others;
    for (const QString &a : addresses)
        if (!a.startsWith(QLatin1String("127.")))
            others << a;
    return others.isEmpty() ? addresses : others;
}

QString LocalIPList()
{
    QStringList addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Down interfaces are skipped even when they still hold addresses.
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &e : iface.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses << e.ip().toString();
    }
    return LocalIpListText(BroadcastableAddresses(addresses));
}
