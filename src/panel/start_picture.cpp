/*
 * Loads the start picture from the program's resources and paints it, with its notice and the
 * activity marker, in a child widget that ignores the mouse. place() takes the layout and the
 * marker triangle from MainTimerRules, both in the parent's coordinates, and sizes the widget to
 * cover them. paintEvent shifts the painter so those coordinates can be used as they are.
 * drawPicture() stores the image once, and each stepMarker() advances the marker's colours and
 * repaints only the triangle's box. paintEvent uses what place() computed, so place() comes before
 * the first paint.
 */
#include "panel/start_picture.h"

#include "core/text_formats.h"
#include "core/toolkit.h"

#include <QFile>
#include <QPainter>
#include <QPolygon>

// Outside any namespace, as Qt requires; it also keeps the resource's object
// file in the program when the library is linked statically.
static void initPictureResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace StartPicture {

QImage Load(const QString &path)
{
    // Registers the compiled-in resource before the load, so that the ":/PNG/..." path can be
    // found.
    initPictureResources();
    QImage img;
    // On failure a null image is returned, which drawPicture() takes to mean no picture.
    if (!img.load(path, "PNG"))
        return {};
    return img;
}

}   // namespace StartPicture

StartPictureView::StartPictureView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StartPictureView::place(const QRect &panelp, const QRect &panelv, int windowWidth)
{
    m_layout = MainTimerRules::StartPictureGeometry(panelp, panelv, windowWidth);
    m_triangle = MainTimerRules::MarkerTriangle(panelp);
    QRect area = m_layout.fill;
    // The picture's area is counted as 477 by 208 pixels from its top-left point.
    area |= QRect(m_layout.picture, QSize(477, 208));
    // One pixel more on each side, so the triangle's outline is not cut off at the widget's edge.
    area |= QPolygon({m_triangle[0], m_triangle[1], m_triangle[2]}).boundingRect().adjusted(-1, -1, 1, 1);
    // The view never starts left of the parent's left edge.
    area.setLeft(std::max(0, area.left()));
    setGeometry(area);
}

bool StartPictureView::drawPicture(const QString &noticeText, const QImage &picture)
{
    if (picture.isNull())
        return false;
    m_picture = picture;
    m_notice = StripControlChars(noticeText);
    update();
    return true;
}

void StartPictureView::stepMarker()
{
    m_markerColours = m_marker.step();
    m_markerDrawn = true;
    const QPoint o = pos();
    // update() takes widget coordinates, so the triangle is shifted back by the view's position,
    // with a 2-pixel margin around it.
    update(QPolygon({m_triangle[0] - o, m_triangle[1] - o, m_triangle[2] - o}).boundingRect().adjusted(-2, -2, 2, 2));
}

void StartPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // pos() is the view's top-left corner in the parent, so after this translation the stored
    // rectangles and points land in the right place.
    p.translate(-pos());   // draw in the parent's coordinates
    if (!m_picture.isNull()) {
        p.fillRect(m_layout.fill, palette().color(QPalette::Window));
        p.drawImage(m_layout.picture, m_picture);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        // The notice's x position comes from the picture's width and the text's width.
        const int x = MainTimerRules::NoticeLeft(m_picture.width(), fm.horizontalAdvance(m_notice));
        // drawText() takes the baseline, so the ascent is added to the notice's top edge.
        p.drawText(QPoint(x, m_layout.noticeTop + fm.ascent()), m_notice);
    }
    if (m_markerDrawn) {
        // Without antialiasing, each pixel of the triangle gets either the outline or the fill
        // colour.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(ToQColor(m_markerColours.outline));
        p.setBrush(ToQColor(m_markerColours.fill));
        p.drawPolygon(QPolygon({m_triangle[0], m_triangle[1], m_triangle[2]}));
    }
}
