// Texts of the computer-side program: the cells of the two grids, the
// labels beside them, the captions and questions of its menu items.
#pragma once

#include "program/program_records.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ProgramText {

// ---- timing grid ----
// "ON " (with a trailing blank), "OFF", "Disabled", "Done..." or "Unknown".
QString stateText(std::int32_t state);
// Status column: state text + " " + remaining time while ON or OFF, else the
// state text alone.
QString statusText(const TimingChannel &ch);
// Total column: what is left (Total - Counted) while ON or OFF, else Total.
QString totalText(const TimingChannel &ch);
QString blinkText(std::int32_t blink);   // "Blink" for 1, else "Light"
QString activeText(bool active);         // "ON" or "off"
// Label totaltimel for a selected timing cell (nothing for columns 0 and
// beyond 6).
std::optional<QString> timingCellInfo(const TimingChannel &ch, int column);

// ---- curve grid ----
// Runtime column: "Done", "Waiting", the remaining time, or empty.
QString runtimeText(const CurveStep &step);
// " %.2f" of a value: two decimals, "." as separator.
QString twoDecimals(double value);
// Six places with two decimals ("%6.2f").
QString sixTwo(double value);
// Caption of vacurla for an active step: "%6.2fV %6.2fA".
QString stepCaption(double volt, double amp);
// Label vacurla for a selected curve cell (columns 2, 3, 4; nothing else).
std::optional<QString> curveCellInfo(const CurveStep &step, int column);
// Label restimel when row k (1-based) is selected: the time at which step k
// ends (the sum of the durations of steps 1 .. k).
QString curveEndTime(const std::vector<CurveStep> &steps, int k);
// Sum of the durations of steps first .. last (1-based, inclusive), in
// 64 bits.
std::int64_t durationSum(const std::vector<CurveStep> &steps, int first, int last);
// A 64-bit value held within 32 bits.
std::int32_t clamp32(std::int64_t v);
// A duration for a label: FormatDurationShort of a 64-bit value (held
// within 32 bits).
QString shortDuration(std::int64_t seconds);

// A V or A cell read as a decimal number with "." (blanks around it
// allowed); nothing when it is not a finite number.
std::optional<double> readNumber(const QString &text);

// ---- menu items, questions, status texts ----
QString activeLineText(int step);   // "Active line: " + step
inline const char *SetPositionQuestion = "Do you want to set current line as actual position in the program?";
inline const char *SetPositionTitle = "Warning - Reset position!";
inline const char *DisabledWhileRunning = " Disabled while program running...";
inline const char *NotConnected = " Not Connected! ";
inline const char *WhatAboutShift = " What about [Shift]? ";
// " Setting " + V cell + " V and " + A cell + " A ...".
QString settingText(const QString &voltCell, const QString &ampCell);

}   // namespace ProgramText
