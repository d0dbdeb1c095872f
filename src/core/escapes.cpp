/*
 * Turns the escape pairs typed in commands into the control characters and blanks they stand for.
 */
#include "core/escapes.h"

QString UnescapeCommand(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    out.replace(QLatin1String("\\t"), QLatin1String("\t"));
    out.replace(QLatin1String("\\s"), QLatin1String(" "));
    out.replace(QLatin1String("\\e"), QLatin1String("\x1b"));
    // Removing \z last is what lets it split a pair that was already checked.
    out.remove(QLatin1String("\\z"));
    return out;
}
