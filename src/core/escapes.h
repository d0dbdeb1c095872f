// Escape expansion of typed commands and macros before they are sent.
#pragma once

#include <QString>

// Expands, case-sensitively and in this order: "\n" to CR LF, "\t" to TAB,
// "\s" to a blank, "\e" to ESC, and removes "\z". "\z" placed between a
// backslash and a letter sends that pair literally ("\\zn" gives "\n").
QString UnescapeCommand(const QString &text);
