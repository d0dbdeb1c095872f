// Small helpers of the recording tests.
#pragma once

#include "core/shared_state.h"

#include <QDate>
#include <QString>

// The date-time value of a calendar moment (days since 1899-12-30).
inline TDateTime MakeDateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, mo, d)));
    return days + ((h * 3600 + mi * 60 + s) * 1000.0 + ms) / 86400000.0;
}
