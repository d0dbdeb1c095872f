// Colour names, the identification colour palette and the per-user folders.
#pragma once

#include "core/sharedu.h"

// Colour from a name (BLACK .. WHITE, LTGREY, DKGREY, ULVO, DUVAV; any case)
// or from a decimal or $hex number; clDefault when it is none of these.
Colour ColorByName(const QString &text);

// One of 17 fixed colours by n mod 17 (the identification colour of a unit
// by its serial number).
Colour ColorBySerial(std::int32_t n);

// The user's home folder with a trailing '/': HOME, or the account's home from
// the password database when HOME is unset or empty.
QString HomeDir();

// Computes DataDir and ConfigDir and the session's start poll timing.
// Runs once, before any window exists.
void InitDirectories();
