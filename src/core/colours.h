// Colour names and the identification colour palette.
#pragma once

#include "core/shared_state.h"

// Colour from a name (BLACK .. WHITE, LTGREY, DKGREY, ULVO, DUVAV; any case)
// or from a decimal or $hex number; clDefault when it is none of these.
Colour ColorByName(const QString &text);

// One of 17 fixed colours by n mod 17 (the identification colour of a unit
// by its serial number).
Colour ColorBySerial(std::int32_t n);
