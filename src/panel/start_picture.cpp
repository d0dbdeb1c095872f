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
    initPictureResources();
    QImage img;
    if (!img.load(path, "PNG"))
        return {};
    return img;
}

} // namespace StartPicture

StartPictureView::StartPictureView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StartPictureView::place(const QRect &panelp, const QRect &panelv, int windowWidth)
{
    layout_ = MainTimerRules::StartPictureGeometry(panelp, panelv, windowWidth);
    triangle_ = MainTimerRules::MarkerTriangle(panelp);
    QRect area = layout_.fill;
    area |= QRect(layout_.picture, QSize(477, 208));
    area |= QPolygon({triangle_[0], triangle_[1], triangle_[2]}).boundingRect().adjusted(-1, -1, 1, 1);
    area.setLeft(std::max(0, area.left()));
    setGeometry(area);
}

bool StartPictureView::drawPicture(const QString &noticeText, const QImage &picture)
{
    if (picture.isNull())
        return false;
    picture_ = picture;
    notice_ = StripControlChars(noticeText);
    update();
    return true;
}

void StartPictureView::stepMarker()
{
    markerColours_ = marker_.step();
    markerDrawn_ = true;
    const QPoint o = pos();
    update(QPolygon({triangle_[0] - o, triangle_[1] - o, triangle_[2] - o}).boundingRect().adjusted(-2, -2, 2, 2));
}

void StartPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.translate(-pos());   // draw in the parent's coordinates
    if (!picture_.isNull()) {
        p.fillRect(layout_.fill, palette().color(QPalette::Window));
        p.drawImage(layout_.picture, picture_);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        const int x = MainTimerRules::NoticeLeft(picture_.width(), fm.horizontalAdvance(notice_));
        p.drawText(QPoint(x, layout_.noticeTop + fm.ascent()), notice_);
    }
    if (markerDrawn_) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(ToQColor(markerColours_.outline));
        p.setBrush(ToQColor(markerColours_.fill));
        p.drawPolygon(QPolygon({triangle_[0], triangle_[1], triangle_[2]}));
    }
}
