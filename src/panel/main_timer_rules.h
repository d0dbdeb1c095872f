// The decisions of the main window's 100 ms timer, in the order the tick
// takes them: run time, the periodic log line, the program state panel, the
// web status polling, (the START/STOP caption, which the computer-side
// program's area keeps,) the discovery window's connect state, the
// single-measurement item, the start picture and the activity marker. Also
// the identification bar's plan. No widgets here.
#pragma once

#include "core/shared_state.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

namespace MainTimerRules {

inline constexpr std::int32_t WebPollSpacing = 90;               // ticks after a good request
inline constexpr std::int32_t WebPollSpacingAfterError = 7000;   // ticks after a failed one
// NoticeText when the program starts: the warning sign and a line feed
// (drawn under the start picture without the line feed, and in About).
inline constexpr const char *NoticeStartText = "\u26A0\n";

// The program state panel runpan.
struct RunPanel {
    bool change = false;   // false: keep what it shows
    QString caption;
    Colour colour = clDefault;
};
// connectTag: the connect item's tag (1 connected, 2 not connected).
RunPanel RunPanelFor(int connectTag, bool programRunning, bool programDone);

// One tick of the web status polling.
struct WebPollStep {
    bool active = false;   // the item is checked and a session is online
    bool post = false;     // post CC_WEB_STATUS to the communication window
    // When active, WebPollTicks += 1 afterwards (an atomic add: a reset by
    // the web worker in between is never lost).
};
WebPollStep WebPoll(bool itemChecked, bool sessionOnline, std::uint32_t ticks, std::int32_t limit);

// The spacing that follows a request, from its own result (FE_WEB_STATUS):
// 7000 ticks after a failed request, 90 after a good one. The count restarts
// when a request starts and must pass the spacing, so the next request goes
// out on the 7002nd or the 92nd tick. A connect sets 90 and restarts the
// count.
std::int32_t WebPollLimitAfter(std::int32_t webError);

struct TickInputs {
    bool mainShown = false;
    std::int32_t runSeconds = 0;
    int connectTag = 2;
    bool programRunning = false;
    bool programDone = false;
    bool webItemChecked = false;
    bool sessionOnline = false;
    std::uint32_t webPollTicks = 0;
    std::int32_t webPollLimit = 0;
    bool discoveryExists = false;   // hDiscovery is not 0
    bool measureAutoOff = false;
    bool startPicturePending = false;
    bool graphShown = false;
};

// What one tick does, in order. Nothing at all while the main window has not
// been shown.
struct TickPlan {
    bool act = false;
    std::int32_t runTimeSeconds = 0;   // 1. runtimem := FormatDurationFixed(this)
    bool writeLogLine = false;         // 2. LogFile::lineDue(runSeconds)
    RunPanel runPanel;                 // 3.
    WebPollStep web;                   // 4.
    // 5. the START/STOP caption follows the computer-side program (its area)
    bool postDiscoveryState = false;   // 6. DN_CONNECT_STATE with lParam discoveryParam
    int discoveryParam = 0;
    bool singleMeasureEnabled = false;   // 7. singlemeasuremn
    bool drawStartPicture = false;       // 8. then StartPicturePending := 0
    bool drawMarker = false;             // 9.
};
TickPlan PlanTick(const TickInputs &in);

// The activity marker: its colour rises by $030303 for 41 ticks from
// $712A3E to $ECA5B9, then falls back for 41 ticks, and so on.
class ActivityMarker
{
public:
    static constexpr Colour StartColour = 0x712A3E;
    struct Colours {
        Colour outline;
        Colour fill;
    };
    // One tick: the outline takes the colour before the step, the fill after.
    Colours step();
    Colour colour() const { return m_colour; }
    int ticks() const { return m_ticks; }
    bool falling() const { return m_falling; }

private:
    Colour m_colour = StartColour;
    int m_ticks = 0;
    bool m_falling = false;
};

// The marker's corners below the right end of the power display panelp:
// (L+241, B+58), (L+241, B+82), (L+217, B+58) with L its left, B its bottom
// (top + height).
std::array<QPoint, 3> MarkerTriangle(const QRect &panelp);

// Where the start picture goes on the main window's client area.
struct StartPictureLayout {
    QRect fill;          // filled with the window's colour first
    QPoint picture;      // top-left corner of the picture
    int noticeTop = 0;   // top of the notice text
};
// fill: from (panelp left, panelp top + panelv height + 8) to
// (windowWidth - panelp left, 400); the picture at (panelp left,
// panelp top + panelp height + 8); the notice at panelp top + panelv height + 10.
StartPictureLayout StartPictureGeometry(const QRect &panelp, const QRect &panelv, int windowWidth);
// The notice's left edge: the picture's width less the text's width.
int NoticeLeft(int pictureWidth, int textWidth);

// The identification bars and the icons' band.
struct ColorBarPlan {
    bool visible = false;   // colorpan_top and colorpan_bottom
    bool paint = false;     // panels' colour and the icons' band := colour
    Colour colour = clDefault;
};
ColorBarPlan ColorBar(bool barColourActive, Colour barColour);
// The band painted into an icon: from (0, 0) to (width - 1, 38), the right
// and bottom edges excluded; clipped to the icon.
QRect IconBand(const QSize &iconSize);

}   // namespace MainTimerRules
