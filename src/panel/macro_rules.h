// The twelve macro buttons of the Macro page: where they stand, what they
// say, whether they can be clicked, and what a click does to the memo, the
// status bar and the command handed to the session. No widgets here.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <array>

namespace MacroRules {

constexpr int MacroCount = 12;
using Texts = std::array<QString, 13>;   // 1..12 used, as the settings keep them

inline constexpr const char *EditHint = "For Macro editing, look into configuration file please...";
inline constexpr const char *NotConnectedText = " Error: The PSU is Not Connected!";
inline constexpr const char *MemoHint = " Result of last Macro command ";
inline constexpr const char *DoneText = "Done.";

// Bounds of button n (1..12) on the page: two columns (left 12 for odd n,
// 256 for even n) of six rows from top 16, 33 apart; 228 x 27. An empty
// rectangle for any other n.
QRect ButtonGeometry(int n);

// The hint of a button: for a command with "?": the command, a line feed and
// "Result will be shown in Status Bar..."; otherwise "Send Command: " and the
// command in double quotes and " to device."; for an empty caption EditHint.
QString ButtonHint(const QString &caption, const QString &command);
// A button with an empty caption is disabled (even when it has a command).
bool ButtonEnabled(const QString &caption);

struct MacroButton {
    int number = 0;   // the button's tag, 1..12
    QRect geometry;
    QString caption;
    QString hint;
    bool enabled = false;
};
// The twelve buttons in the order they are made.
QList<MacroButton> Buttons(const Texts &captions, const Texts &commands);

// What a click does.
struct ClickOutcome {
    bool send = false;   // store command in MacroCommand and post CC_MACRO
    QString command;
    bool setMemo = false;   // memo text := memo
    QString memo;
    bool setStatus = false;   // status bar := status
    QString status;
};
// connected: the connect item's tag is 1. tag: the button's number.
ClickOutcome Click(bool connected, int tag, const QString &caption, const Texts &commands);

// "Running Macro " and the caption.
QString RunningText(const QString &caption);
// FE_MACRO_DONE: the memo, a line feed and "Done.".
QString MemoAfterDone(const QString &memo);
// FE_MACRO_REPLY: the reply replaces the memo.
QString MemoAfterReply(const QString &reply);

}   // namespace MacroRules
