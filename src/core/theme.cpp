/*
 * Reads the desktop's look for the windows: dark or light by comparing weighted luminance of the
 * palette's window and text colours, the style's scroll-bar width, and a window's place on a
 * screen.
 */
#include "core/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// Packs red into the low byte: red 0x12, green 0x34, blue 0x56 give 0x563412.
Colour toColour(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

}   // namespace

QPoint ClampToScreen(const QWidget *w, QPoint pos)
{
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen && w)
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return pos;
    const QRect avail = screen->availableGeometry();
    const QSize size = w ? w->frameGeometry().size() : QSize(0, 0);
    // The window's size is taken off the far edges first and the top-left edges win after, so a
    // window larger than the area lands at its top-left corner; pos (1800, 900) for a 400 by 300
    // window on a 1920 by 1040 area at (0, 0) gives (1520, 740).
    int x = std::min(pos.x(), avail.x() + avail.width() - size.width());
    int y = std::min(pos.y(), avail.y() + avail.height() - size.height());
    x = std::max(x, avail.x());
    y = std::max(y, avail.y());
    return {x, y};
}

double ColorLuminance(Colour colour)
{
    const int r = colour & 0xFF;
    const int g = (colour >> 8) & 0xFF;
    const int b = (colour >> 16) & 0xFF;
    return 0.3 * r + 0.59 * g + 0.11 * b;
}

bool IsDarkTheme(const QPalette &palette)
{
    return ColorLuminance(toColour(palette.color(QPalette::Window)))
           < ColorLuminance(toColour(palette.color(QPalette::WindowText)));
}

bool IsDarkTheme()
{
    return IsDarkTheme(QGuiApplication::palette());
}

int GetScrollBarWidth()
{
    if (QStyle *style = QApplication::style())
        return style->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 0;
}
