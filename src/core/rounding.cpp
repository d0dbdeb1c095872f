#include "core/rounding.h"

#include <cmath>

double RoundHalfEven(double x)
{
    // The default floating-point rounding mode rounds halves to even.
    return std::nearbyint(x);
}

int RoundEven(double x)
{
    if (!std::isfinite(x))
        return 0;
    const double r = RoundHalfEven(x);
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}
