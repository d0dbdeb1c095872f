// The start picture under the displays of the main window, with its notice
// and the activity marker drawn on top. The picture is carried inside the
// program (resource type "PNG", name "zobrazok").
//
// Widgets paint only in their paint events, so the picture is a child widget
// of the main window's client area that covers the picture's area: it is
// drawn once (DrawStartPicture) and kept; the marker is repainted on every
// timer tick until the graph window is shown over it.
#pragma once

#include "panel/main_timer_rules.h"

#include <QImage>
#include <QWidget>

namespace StartPicture {
// The resource path of the picture.
inline constexpr const char *ResourcePath = ":/PNG/zobrazok";
// The picture (from the program's resource unless another file is named); a
// null image when it cannot be loaded.
QImage Load(const QString &path = QString::fromLatin1(ResourcePath));
}   // namespace StartPicture

class StartPictureView : public QWidget
{
    Q_OBJECT
public:
    explicit StartPictureView(QWidget *parent = nullptr);

    // Places the view over the picture's area: panelp and panelv are the
    // bounds of the power and voltage panels in the parent, windowWidth the
    // parent's width. Covers the fill rectangle, the picture and the marker.
    void place(const QRect &panelp, const QRect &panelv, int windowWidth);

    // Draws the picture and the notice (control characters removed) once.
    // False when the picture cannot be loaded: nothing is drawn then (the
    // caller shows "NoPic!").
    bool drawPicture(const QString &noticeText, const QImage &picture = StartPicture::Load());

    // One marker tick: the next colours of the marker, then repaints it.
    void stepMarker();

    bool pictureDrawn() const { return !m_picture.isNull(); }
    const MainTimerRules::ActivityMarker &marker() const { return m_marker; }
    QRect areaInParent() const { return geometry(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    MainTimerRules::StartPictureLayout m_layout;   // in the parent's coordinates
    std::array<QPoint, 3> m_triangle{};            // in the parent's coordinates
    QImage m_picture;
    QString m_notice;
    bool m_markerDrawn = false;
    MainTimerRules::ActivityMarker::Colours m_markerColours{0, 0};
    MainTimerRules::ActivityMarker m_marker;
};
