// Rounding as the program does it everywhere: to the nearest whole number,
// halves to even (ranges, bar widths and positions, power set-points).
#pragma once

// The nearest whole number as a double, halves to even; infinities and NaN
// stay as they are.
double RoundHalfEven(double x);

// The same as an int: NaN and infinities give 0, values beyond int's range
// its nearest end.
int RoundEven(double x);
