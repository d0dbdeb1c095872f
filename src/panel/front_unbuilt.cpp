/*
 * Routes the graph-control menu items and the output indicator's click to methods that only record
 * "area: operation" in one file-wide string, which LastRequest reads back and ClearLastRequest
 * empties. The recording calls (SaveMeasurements, WaitForMeasurementWriters, WriteLogLine) record
 * in the same way, so no widget, file or connection is touched by any of them.
 */
#include "panel/front_unbuilt.h"

#include "core/toolkit.h"
#include "panel/front_window.h"

#include "ui_PsuFrontpF.h"

#include <QString>

namespace {
// One string for the whole program, because NotBuiltYet and its readers are static: a later
// request overwrites an earlier one, so only the last is ever kept.
QString lastRequest;

// The area prefixes of the recorded requests, one per group of methods below.
constexpr char GraphControls[] = "graph controls";
constexpr char Recording[] = "recording";
} // namespace

// Parented to the window, so the window's object tree deletes it along with the window.
UnbuiltAreas::UnbuiltAreas(TPsuFrontpF *window) : QObject(window)
{
    using Toolkit::bindClick;
    auto *ui = window->ui;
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
    // For example, outindpanClick stores "recording: outindpanClick", and a following GraphUpdate
    // replaces it with "graph controls: GraphUpdate".
    lastRequest = QLatin1String(area) + QLatin1String(": ") + QLatin1String(operation);
}

QString UnbuiltAreas::LastRequest() { return lastRequest; }
void UnbuiltAreas::ClearLastRequest() { lastRequest.clear(); }

void UnbuiltAreas::ClerGraphMNClick() { NotBuiltYet(GraphControls, "ClerGraphMNClick"); }
void UnbuiltAreas::voltcvisMNClick() { NotBuiltYet(GraphControls, "voltcvisMNClick"); }
void UnbuiltAreas::currcvisMNClick() { NotBuiltYet(GraphControls, "currcvisMNClick"); }
void UnbuiltAreas::powcvisMNClick() { NotBuiltYet(GraphControls, "powcvisMNClick"); }
void UnbuiltAreas::rescvisMNClick() { NotBuiltYet(GraphControls, "rescvisMNClick"); }
void UnbuiltAreas::graphtimevisMNClick() { NotBuiltYet(GraphControls, "graphtimevisMNClick"); }
void UnbuiltAreas::fixedscalemnClick() { NotBuiltYet(GraphControls, "fixedscalemnClick"); }
void UnbuiltAreas::adaptfixmnClick() { NotBuiltYet(GraphControls, "adaptfixmnClick"); }
void UnbuiltAreas::GraphUpdate() { NotBuiltYet(GraphControls, "GraphUpdate"); }

// Always returns 0, so a caller counting the rows handed over sees none.
int UnbuiltAreas::SaveMeasurements()
{
    NotBuiltYet(Recording, "SaveMeasurements");
    return 0;
}
void UnbuiltAreas::outindpanClick() { NotBuiltYet(Recording, "outindpanClick"); }
// The time limit is ignored and the call returns at once.
void UnbuiltAreas::WaitForMeasurementWriters(int) { NotBuiltYet(Recording, "WaitForMeasurementWriters"); }
void UnbuiltAreas::WriteLogLine() { NotBuiltYet(Recording, "WriteLogLine"); }
