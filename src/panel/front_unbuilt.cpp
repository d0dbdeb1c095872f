#include "panel/front_unbuilt.h"

#include "panel/front_window.h"

#include <QString>

namespace {
QString lastRequest;
} // namespace

UnbuiltAreas::UnbuiltAreas(TPsuFrontpF *window) : QObject(window)
{
}

void UnbuiltAreas::NotBuiltYet(const char *area, const char *operation)
{
    lastRequest = QLatin1String(area) + QLatin1String(": ") + QLatin1String(operation);
}

QString UnbuiltAreas::LastRequest() { return lastRequest; }
void UnbuiltAreas::ClearLastRequest() { lastRequest.clear(); }

