#include "panel/front_unbuilt.h"

#include "core/router.h"
#include "core/toolkit.h"
#include "panel/front_window.h"

#include "ui_PsuFrontpF.h"

#include <QString>
#include <QTimer>

namespace {
QString lastRequest;

constexpr char MainTimer[] = "main timer, start picture, identification bar and About";
constexpr char DevicePrograms[] = "device programs";
constexpr char Macros[] = "macros";
} // namespace

UnbuiltAreas::UnbuiltAreas(TPsuFrontpF *window) : QObject(window)
{
    connect(window->HlavnyCasovac, &QTimer::timeout, this, [this] { Router::guarded([this] { HlavnyCasovacTimer(); }); });
}

void UnbuiltAreas::NotBuiltYet(const char *area, const char *operation)
{
    lastRequest = QLatin1String(area) + QLatin1String(": ") + QLatin1String(operation);
}

QString UnbuiltAreas::LastRequest() { return lastRequest; }
void UnbuiltAreas::ClearLastRequest() { lastRequest.clear(); }

void UnbuiltAreas::HlavnyCasovacTimer() { NotBuiltYet(MainTimer, "HlavnyCasovacTimer"); }
void UnbuiltAreas::DrawStartPicture() { NotBuiltYet(MainTimer, "DrawStartPicture"); }
void UnbuiltAreas::UpdateColorBar() { NotBuiltYet(MainTimer, "UpdateColorBar"); }
void UnbuiltAreas::ShowAbout() { NotBuiltYet(MainTimer, "ShowAbout"); }

void UnbuiltAreas::UpdateSequencerButtons() { NotBuiltYet(DevicePrograms, "UpdateSequencerButtons"); }
void UnbuiltAreas::ShowSequencerStep(int) { NotBuiltYet(DevicePrograms, "ShowSequencerStep"); }
void UnbuiltAreas::ShowSequencerCatalog() { NotBuiltYet(DevicePrograms, "ShowSequencerCatalog"); }
void UnbuiltAreas::FormShowSequencer() { NotBuiltYet(DevicePrograms, "FormShowSequencer"); }

void UnbuiltAreas::ShowMacroReply() { NotBuiltYet(Macros, "ShowMacroReply"); }
void UnbuiltAreas::ShowMacroDone() { NotBuiltYet(Macros, "ShowMacroDone"); }
void UnbuiltAreas::ClearMacroMemo() { NotBuiltYet(Macros, "ClearMacroMemo"); }
void UnbuiltAreas::CreateMacroButtons() { NotBuiltYet(Macros, "CreateMacroButtons"); }
