// Colour names and the identification colour palette.
#pragma once

#include "core/shared_state.h"

// Colour from a name (BLACK .. WHITE, LTGREY, DKGREY, ULVO, DUVAV; any case)
// or from a decimal or $hex number; clDefault when it is none of these.
Colour ColorByName(const QString &text);

// One of 17 fixed colours by n mod 17 (the identification colour of a unit
// by its serial number).
Colour ColorBySerial(std::int32_t n);

// The colour word of a unit's user data: the run of '$', digits and letters
// A..Z after the first "B:", both taken from the upper-cased text ("B:yellow"
// gives YELLOW); empty when there is no "B:" (hasMarker tells that apart from
// an empty word).
QString PudColourWord(const QString &pud, bool *hasMarker = nullptr);

// Where the colour mark starts in a unit's user data: the place in pud of
// the character that gave the "B" of the first "B:" of the upper-cased
// text, -1 when there is none. Counted in pud itself: upper-casing may make
// one character two ("ßB:x" has its mark at 1, not at 2).
qsizetype PudMarkerIndex(const QString &pud);
