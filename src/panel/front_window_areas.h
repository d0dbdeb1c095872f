// The components of the form that each area of the main window binds.
// For the window's own files (the form is private to them).
#pragma once

#include "panel/front_capabilities.h"
#include "panel/front_device_programs.h"
#include "panel/front_displays.h"
#include "panel/front_graph_controls.h"
#include "panel/front_io.h"
#include "panel/front_macros.h"
#include "panel/front_main_timer.h"
#include "panel/front_manual.h"
#include "panel/front_program.h"
#include "panel/front_program_files.h"
#include "panel/front_recording.h"
#include "panel/front_settings.h"

namespace Ui {
class TPsuFrontpF;
}

namespace FrontAreaWidgets {

FrontDisplays::Widgets Displays(const Ui::TPsuFrontpF &form);
FrontCapabilities::Widgets Capabilities(const Ui::TPsuFrontpF &form);
FrontManual::Widgets Manual(const Ui::TPsuFrontpF &form);
FrontIO::Widgets IO(const Ui::TPsuFrontpF &form);
FrontProgram::Widgets Program(const Ui::TPsuFrontpF &form);
FrontProgramFiles::Widgets ProgramFiles(const Ui::TPsuFrontpF &form);
FrontSettings::Widgets Settings(const Ui::TPsuFrontpF &form);
FrontDevicePrograms::Widgets DevicePrograms(const Ui::TPsuFrontpF &form);
FrontMacros::Widgets Macros(const Ui::TPsuFrontpF &form);
FrontMainTimer::Widgets MainTimer(const Ui::TPsuFrontpF &form);
FrontRecording::Widgets Recording(const Ui::TPsuFrontpF &form);
FrontGraphControls::Widgets GraphControls(const Ui::TPsuFrontpF &form);

}   // namespace FrontAreaWidgets
