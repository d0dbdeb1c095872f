/*
 * Finds the user's home folder and derives the per-user data and settings folders from it, setting
 * the session's start poll timing alongside.
 */
#include "core/folders.h"

#include "core/shared_state.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

QString HomeDir()
{
    QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (home.isEmpty()) {
        // Falls back to the system temporary folder when the password entry gives no home either.
        if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
            home = QString::fromLocal8Bit(pw->pw_dir);
        else
            home = QDir::tempPath();
    }
    // The slash lets folder names be appended directly: "/home/u" becomes "/home/u/".
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home;
}

void InitDirectories()
{
    const QString home = HomeDir();
    Folders.DataDir = home + QStringLiteral("Ulvo Norvane Service/PSU Vexal/");
    Folders.ConfigDir = home + QStringLiteral(".config/Ulvo Norvane Service/PSU Vexal/");
    Session.PollInterval = 86;
    Session.IdleSleep = 10;
}
