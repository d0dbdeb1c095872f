// The desktop's look as the windows need it: dark or light theme, colour
// luminance, the scroll-bar width and keeping a window on its screen.
#pragma once

#include "core/shared_state.h"

#include <QPoint>

class QPalette;
class QWidget;

// The position at which the window w lies within the available area of the
// screen at pos (or of its own screen); pos when there is no screen.
QPoint ClampToScreen(const QWidget *w, QPoint pos);

// True when the window colour's luminance is lower than that of the window
// text colour (of the application's palette, or of the given one).
bool IsDarkTheme();
bool IsDarkTheme(const QPalette &palette);

// 0.3 red + 0.59 green + 0.11 blue of a $BBGGRR colour.
double ColorLuminance(Colour colour);

// Width of a vertical scroll bar.
int GetScrollBarWidth();
