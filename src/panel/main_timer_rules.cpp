/*
 * Holds the decisions of the main window's timer tick as functions that return plans for the
 * caller to carry out. PlanTick gathers one tick's plan. While the main window is hidden it does
 * nothing; otherwise it asks LogFile::lineDue, RunPanelFor and WebPoll and copies the other inputs
 * into the plan. ActivityMarker keeps its colour, step count and direction between ticks, so one
 * instance must persist across calls to step(). The geometry helpers place the marker, the start
 * picture and the icon band relative to the panel rectangles they are given.
 */
#include "panel/main_timer_rules.h"

#include "recording/log_file.h"

#include <algorithm>

namespace MainTimerRules {

RunPanel RunPanelFor(int connectTag, bool programRunning, bool programDone)
{
    RunPanel p;
    // Tag 2 means not connected, and then only a running program changes the panel, to FAILED.
    // Every other tag is handled as connected.
    if (connectTag == 2) {
        if (programRunning) {
            p.change = true;
            p.caption = QStringLiteral("FAILED");
            p.colour = 0x0000FF;
        }
        return p;
    }
    p.change = true;
    if (programRunning) {
        p.caption = QStringLiteral("Running...");
        p.colour = 0x00FFFF;
    } else if (programDone) {
        p.caption = QStringLiteral("Done.");
        p.colour = 0xFFFF80;
    } else {
        p.caption = QStringLiteral("Stopped!");
        p.colour = clDefault;
    }
    return p;
}

WebPollStep WebPoll(bool itemChecked, bool sessionOnline, std::uint32_t ticks, std::int32_t limit)
{
    WebPollStep s;
    // With limit 90, a count of 90 posts nothing and a count of 91 posts; a step that is not
    // active never posts.
    s.active = itemChecked && sessionOnline;
    if (!s.active)
        return s;
    // The limit is compared as a signed number: a limit below 0 lets every
    // tick request.
    s.post = std::int64_t(ticks) > std::int64_t(limit);
    return s;
}

std::int32_t WebPollLimitAfter(std::int32_t webError)
{
    return webError != 0 ? WebPollSpacingAfterError : WebPollSpacing;
}

TickPlan PlanTick(const TickInputs &in)
{
    TickPlan t;
    if (!in.mainShown)
        return t;
    t.act = true;
    t.runTimeSeconds = in.runSeconds;
    t.writeLogLine = LogFile::lineDue(in.runSeconds);
    t.runPanel = RunPanelFor(in.connectTag, in.programRunning, in.programDone);
    t.web = WebPoll(in.webItemChecked, in.sessionOnline, in.webPollTicks, in.webPollLimit);
    t.postDiscoveryState = in.discoveryExists;
    t.discoveryParam = in.connectTag;
    t.singleMeasureEnabled = in.measureAutoOff;
    t.drawStartPicture = in.startPicturePending;
    t.drawMarker = !in.graphShown;
    return t;
}

ActivityMarker::Colours ActivityMarker::step()
{
    Colours c;
    c.outline = m_colour;
    // Adding 0x030303 moves each byte by 3. Between StartColour and the turning point 41 steps
    // later, no byte passes 0x00 or 0xFF, so no carry spills into the next byte.
    m_colour = m_falling ? m_colour - 0x030303 : m_colour + 0x030303;
    c.fill = m_colour;
    // The 41st call takes m_ticks to 41 and flips the direction, so each rise and each fall lasts
    // 41 steps.
    if (++m_ticks > 40) {
        m_ticks = 0;
        m_falling = !m_falling;
    }
    return c;
}

std::array<QPoint, 3> MarkerTriangle(const QRect &panelp)
{
    const int l = panelp.left();
    // Example: panelp at (10, 20) sized 300 x 50 gives B = 70 and corners (251, 128), (251, 152)
    // and (227, 128).
    const int b = panelp.top() + panelp.height();
    return {QPoint(l + 241, b + 58), QPoint(l + 241, b + 82), QPoint(l + 217, b + 58)};
}

StartPictureLayout StartPictureGeometry(const QRect &panelp, const QRect &panelv, int windowWidth)
{
    StartPictureLayout g;
    // Example: panelp left 10 and top 20, panelv height 60 and a window 500 wide give a fill from
    // (10, 88) spanning 480 x 312.
    const QPoint topLeft(panelp.left(), panelp.top() + panelv.height() + 8);
    const QPoint bottomRight(windowWidth - panelp.left(), 400);
    // The corners as given; the right and bottom edges excluded.
    g.fill = QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    g.picture = QPoint(panelp.left(), panelp.top() + panelp.height() + 8);
    g.noticeTop = panelp.top() + panelv.height() + 10;
    return g;
}

int NoticeLeft(int pictureWidth, int textWidth)
{
    // A text wider than the picture gives a negative left edge.
    return pictureWidth - textWidth;
}

ColorBarPlan ColorBar(bool barColourActive, Colour barColour)
{
    ColorBarPlan p;
    p.visible = barColourActive;
    p.paint = barColourActive;
    p.colour = barColour;
    return p;
}

QRect IconBand(const QSize &iconSize)
{
    const int w = std::max(0, iconSize.width() - 1);
    // Width and height never go below 0 and the height stops at 38, so a 32 x 32 icon gives a band
    // 31 wide and 32 high.
    const int h = std::min(38, std::max(0, iconSize.height()));
    return QRect(0, 0, w, h);
}

}   // namespace MainTimerRules
