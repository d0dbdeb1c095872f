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
constexpr char GraphControls[] = "graph controls";
constexpr char DevicePrograms[] = "device programs";
constexpr char Macros[] = "macros";
constexpr char Recording[] = "recording";
} // namespace

UnbuiltAreas::UnbuiltAreas(TPsuFrontpF *window) : QObject(window)
{
    using Toolkit::bindClick;
    auto *ui = window->ui;
    connect(window->HlavnyCasovac, &QTimer::timeout, this, [this] { Router::guarded([this] { HlavnyCasovacTimer(); }); });
    // Graph controls
    bindClick(ui->ClerGraphMN, [this] { ClerGraphMNClick(); });
    bindClick(ui->voltcvisMN, [this] { voltcvisMNClick(); });
    bindClick(ui->currcvisMN, [this] { currcvisMNClick(); });
    bindClick(ui->powcvisMN, [this] { powcvisMNClick(); });
    bindClick(ui->rescvisMN, [this] { rescvisMNClick(); });
    bindClick(ui->graphtimevisMN, [this] { graphtimevisMNClick(); });
    bindClick(ui->fixedscalemn, [this] { fixedscalemnClick(); });
    bindClick(ui->adaptfixmn, [this] { adaptfixmnClick(); });
    // Recording
    bindClick(ui->outindpan, [this] { outindpanClick(); });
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

void UnbuiltAreas::ClerGraphMNClick() { NotBuiltYet(GraphControls, "ClerGraphMNClick"); }
void UnbuiltAreas::voltcvisMNClick() { NotBuiltYet(GraphControls, "voltcvisMNClick"); }
void UnbuiltAreas::currcvisMNClick() { NotBuiltYet(GraphControls, "currcvisMNClick"); }
void UnbuiltAreas::powcvisMNClick() { NotBuiltYet(GraphControls, "powcvisMNClick"); }
void UnbuiltAreas::rescvisMNClick() { NotBuiltYet(GraphControls, "rescvisMNClick"); }
void UnbuiltAreas::graphtimevisMNClick() { NotBuiltYet(GraphControls, "graphtimevisMNClick"); }
void UnbuiltAreas::fixedscalemnClick() { NotBuiltYet(GraphControls, "fixedscalemnClick"); }
void UnbuiltAreas::adaptfixmnClick() { NotBuiltYet(GraphControls, "adaptfixmnClick"); }
void UnbuiltAreas::GraphUpdate() { NotBuiltYet(GraphControls, "GraphUpdate"); }

void UnbuiltAreas::UpdateSequencerButtons() { NotBuiltYet(DevicePrograms, "UpdateSequencerButtons"); }
void UnbuiltAreas::ShowSequencerStep(int) { NotBuiltYet(DevicePrograms, "ShowSequencerStep"); }
void UnbuiltAreas::ShowSequencerCatalog() { NotBuiltYet(DevicePrograms, "ShowSequencerCatalog"); }
void UnbuiltAreas::FormShowSequencer() { NotBuiltYet(DevicePrograms, "FormShowSequencer"); }

void UnbuiltAreas::ShowMacroReply() { NotBuiltYet(Macros, "ShowMacroReply"); }
void UnbuiltAreas::ShowMacroDone() { NotBuiltYet(Macros, "ShowMacroDone"); }
void UnbuiltAreas::ClearMacroMemo() { NotBuiltYet(Macros, "ClearMacroMemo"); }
void UnbuiltAreas::CreateMacroButtons() { NotBuiltYet(Macros, "CreateMacroButtons"); }

int UnbuiltAreas::SaveMeasurements()
{
    NotBuiltYet(Recording, "SaveMeasurements");
    return 0;
}
void UnbuiltAreas::outindpanClick() { NotBuiltYet(Recording, "outindpanClick"); }
void UnbuiltAreas::WaitForMeasurementWriters(int) { NotBuiltYet(Recording, "WaitForMeasurementWriters"); }
