/*
 * Returns the fixed description text and the version, which a build may set through
 * VARDIX_VERSION.
 */
#include "core/version_info.h"

#ifndef VARDIX_VERSION
#define VARDIX_VERSION "1.0.0.0"
#endif

QString GetFileDescription()
{
    return QStringLiteral("Ulvo Vexaline power supply controller");
}

QString GetFileVersion()
{
    return QStringLiteral(VARDIX_VERSION);
}
