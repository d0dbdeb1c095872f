// The per-user folders of data and settings.
#pragma once

#include <QString>

// The user's home folder with a trailing '/': HOME, or the account's home from
// the password database when HOME is unset or empty.
QString HomeDir();

// Computes Folders.DataDir and Folders.ConfigDir and the session's start poll timing.
// Runs once, before any window exists.
void InitDirectories();
