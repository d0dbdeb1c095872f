// Handlers of the main window whose areas are not built yet. Each one is
// reached from the dispatch or from its component already; an area that is
// built moves its methods from here into its own file.
#include "panel/front_window.h"

// ---- Main timer, start picture, colour bar, About ----------------------------
void TPsuFrontpF::HlavnyCasovacTimer() {}
void TPsuFrontpF::DrawStartPicture() {}
void TPsuFrontpF::UpdateColorBar() {}
void TPsuFrontpF::ShowAbout() {}

// ---- Graph controls --------------------------------------------------------
void TPsuFrontpF::ClerGraphMNClick() {}
void TPsuFrontpF::voltcvisMNClick() {}
void TPsuFrontpF::currcvisMNClick() {}
void TPsuFrontpF::powcvisMNClick() {}
void TPsuFrontpF::rescvisMNClick() {}
void TPsuFrontpF::graphtimevisMNClick() {}
void TPsuFrontpF::fixedscalemnClick() {}
void TPsuFrontpF::adaptfixmnClick() {}
void TPsuFrontpF::GraphUpdate() {}

// ---- Device programs panel ---------------------------------------------------
void TPsuFrontpF::UpdateSequencerButtons() {}
void TPsuFrontpF::ShowSequencerStep(int step) { Q_UNUSED(step); }
void TPsuFrontpF::ShowSequencerCatalog() {}
void TPsuFrontpF::FormShowSequencer() {}

// ---- Macros ----------------------------------------------------------------
void TPsuFrontpF::ShowMacroReply() {}
void TPsuFrontpF::ShowMacroDone() {}
void TPsuFrontpF::ClearMacroMemo() {}
void TPsuFrontpF::CreateMacroButtons() {}

// ---- Computer-side program, grids, settings, program files -------------------
void TPsuFrontpF::ProgramTick() {}
void TPsuFrontpF::statstopmenuClick() {}
void TPsuFrontpF::restartmClick() {}
void TPsuFrontpF::setactualmnClick() {}
void TPsuFrontpF::TimingGridToArray() {}
void TPsuFrontpF::CurveGridToArray() {}
void TPsuFrontpF::LoadSettings() {}
void TPsuFrontpF::SaveSettings() {}
void TPsuFrontpF::readtimingmnClick() {}
void TPsuFrontpF::savetimesmnClick() {}
void TPsuFrontpF::saveasmnClick() {}

// ---- Recording -------------------------------------------------------------
int TPsuFrontpF::SaveMeasurements() { return 0; }
void TPsuFrontpF::outindpanClick() {}
void TPsuFrontpF::WaitForMeasurementWriters(int ms) { Q_UNUSED(ms); }

// ---- Discovery -------------------------------------------------------------
void TPsuFrontpF::OpenDiscoveryWindow() {}
void TPsuFrontpF::HideDiscoveryWindow() {}
void TPsuFrontpF::DiscoverySearch() {}
