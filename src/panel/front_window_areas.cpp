// The components of the form that each area of the main window binds.
#include "panel/front_window_areas.h"

#include "ui_PsuFrontpF.h"

namespace FrontAreaWidgets {

// Copies into the display area's Widgets the pointers of the components it binds. The form is only
// read, but its members are pointers, so the copies point at the same widgets. The window keeps
// owning them and the area owns none. A member of Widgets that is not copied here keeps whatever
// the struct gives it by default, so a component added to Widgets needs its line here too.
FrontDisplays::Widgets Displays(const Ui::TPsuFrontpF &form)
{
    FrontDisplays::Widgets widgets;
    widgets.aliml = form.aliml;
    widgets.ampbarp = form.ampbarp;
    widgets.amped = form.amped;
    widgets.clearstatmn = form.clearstatmn;
    widgets.cur_filter_mn = form.cur_filter_mn;
    widgets.disabledoutmn = form.disabledoutmn;
    widgets.enabledoutmn = form.enabledoutmn;
    widgets.outindpan = form.outindpan;
    widgets.outpan = form.outpan;
    widgets.OutputMN = form.OutputMN;
    widgets.outsgb = form.outsgb;
    widgets.panela = form.panela;
    widgets.panelv = form.panelv;
    widgets.psuinfost = form.psuinfost;
    widgets.psustatusl = form.psustatusl;
    widgets.psuwebinfl = form.psuwebinfl;
    widgets.runpan = form.runpan;
    widgets.seqstl = form.seqstl;
    widgets.ShortDisplayMN = form.ShortDisplayMN;
    widgets.spointsl = form.spointsl;
    widgets.sruntime = form.sruntime;
    widgets.stata = form.stata;
    widgets.statp = form.statp;
    widgets.statr = form.statr;
    widgets.StatSG = form.StatSG;
    widgets.statuslabel = form.statuslabel;
    widgets.statv = form.statv;
    // tabInfo is handed to five of the areas (Displays, Capabilities, Manual, Program,
    // ProgramFiles), all holding the same page control, so a page one of them brings to the front
    // is the page the others see.
    widgets.tabInfo = form.tabInfo;
    widgets.Tabstatistic = form.Tabstatistic;
    widgets.trigb = form.trigb;
    widgets.vatittlemn = form.vatittlemn;
    widgets.vliml = form.vliml;
    widgets.voltbarp = form.voltbarp;
    widgets.volted = form.volted;
    widgets.wattbarp = form.wattbarp;
    widgets.watted = form.watted;
    widgets.whahmn = form.whahmn;
    widgets.wliml = form.wliml;
    return widgets;
}

// Fitting to the connected unit works on the same limit labels, spin boxes and group boxes that
// Displays, Manual, IO and Program also receive, not on copies of them.
FrontCapabilities::Widgets Capabilities(const Ui::TPsuFrontpF &form)
{
    FrontCapabilities::Widgets widgets;
    widgets.aliml = form.aliml;
    widgets.ampssb = form.ampssb;
    widgets.infisheet = form.infisheet;
    widgets.interPsCb = form.interPsCb;
    widgets.negampssb = form.negampssb;
    widgets.NegGB = form.NegGB;
    widgets.negwattsb = form.negwattsb;
    widgets.outPsCb = form.outPsCb;
    widgets.outsgb = form.outsgb;
    widgets.panelp = form.panelp;
    widgets.panelr = form.panelr;
    widgets.panelv = form.panelv;
    widgets.powersinkgb = form.powersinkgb;
    widgets.psuinfost = form.psuinfost;
    widgets.psuwebinfl = form.psuwebinfl;
    widgets.relaygb = form.relaygb;
    widgets.rsdPsCb = form.rsdPsCb;
    widgets.SequencerGB = form.SequencerGB;
    widgets.statp = form.statp;
    widgets.tabInfo = form.tabInfo;
    widgets.vliml = form.vliml;
    widgets.voltsb = form.voltsb;
    widgets.watted = form.watted;
    widgets.wattsb = form.wattsb;
    widgets.wliml = form.wliml;
    return widgets;
}

// Manual also gets six action objects (nastprud, nastvolt, nastwatt, manualmodea, nastavnegi,
// nastavnegw). The window's key filter triggers these same objects on an Alt+letter shortcut, so
// whatever the area attaches to them runs from there as well.
FrontManual::Widgets Manual(const Ui::TPsuFrontpF &form)
{
    FrontManual::Widgets widgets;
    widgets.amped = form.amped;
    widgets.ampssb = form.ampssb;
    widgets.animateMN = form.animateMN;
    widgets.manualmodea = form.manualmodea;
    widgets.nastavnegi = form.nastavnegi;
    widgets.nastavnegw = form.nastavnegw;
    widgets.nastprud = form.nastprud;
    widgets.nastvolt = form.nastvolt;
    widgets.nastwatt = form.nastwatt;
    widgets.negamped = form.negamped;
    widgets.negampssb = form.negampssb;
    widgets.NegGB = form.NegGB;
    widgets.negwatted = form.negwatted;
    widgets.negwattsb = form.negwattsb;
    widgets.OnOutpuClearStatMN = form.OnOutpuClearStatMN;
    widgets.outpan = form.outpan;
    widgets.output = form.output;
    widgets.OutputMN = form.OutputMN;
    widgets.singlemeasuremn = form.singlemeasuremn;
    widgets.tabInfo = form.tabInfo;
    widgets.Tabmanual = form.Tabmanual;
    widgets.volted = form.volted;
    widgets.voltsb = form.voltsb;
    widgets.watted = form.watted;
    widgets.wattsb = form.wattsb;
    return widgets;
}

// IO gets only six components, and Capabilities receives the same six, so both areas act on shared
// widgets and a change made by one shows in the other.
FrontIO::Widgets IO(const Ui::TPsuFrontpF &form)
{
    FrontIO::Widgets widgets;
    widgets.interPsCb = form.interPsCb;
    widgets.outPsCb = form.outPsCb;
    widgets.outsgb = form.outsgb;
    widgets.powersinkgb = form.powersinkgb;
    widgets.relaygb = form.relaygb;
    widgets.rsdPsCb = form.rsdPsCb;
    return widgets;
}

// Program shares amped, volted, ampssb, voltsb and wattsb with Manual. It also shares output with
// Manual and DevicePrograms, so the program engine and manual control read and set the very same
// editors.
FrontProgram::Widgets Program(const Ui::TPsuFrontpF &form)
{
    FrontProgram::Widgets widgets;
    widgets.amped = form.amped;
    widgets.ampssb = form.ampssb;
    widgets.appendva = form.appendva;
    widgets.curveposmn = form.curveposmn;
    widgets.deleteva = form.deleteva;
    widgets.insertva = form.insertva;
    widgets.negampssb = form.negampssb;
    widgets.negwattsb = form.negwattsb;
    widgets.output = form.output;
    widgets.outsgb = form.outsgb;
    widgets.programsgrid = form.programsgrid;
    widgets.restartm = form.restartm;
    widgets.restimel = form.restimel;
    widgets.setactualmn = form.setactualmn;
    widgets.statstopmenu = form.statstopmenu;
    widgets.Tabcurve = form.Tabcurve;
    widgets.tabInfo = form.tabInfo;
    widgets.totaltimel = form.totaltimel;
    widgets.tottimel = form.tottimel;
    widgets.vacurla = form.vacurla;
    widgets.vacurvesg = form.vacurvesg;
    widgets.volted = form.volted;
    widgets.voltsb = form.voltsb;
    widgets.wattsb = form.wattsb;
    return widgets;
}

// Builds the Widgets of the window's Files area. Beside the menu items it gets Tabcurve and
// tabInfo, which Program receives too.
FrontProgramFiles::Widgets ProgramFiles(const Ui::TPsuFrontpF &form)
{
    FrontProgramFiles::Widgets widgets;
    widgets.readtimingmn = form.readtimingmn;
    widgets.saveasmn = form.saveasmn;
    widgets.savetimesmn = form.savetimesmn;
    widgets.selprgl = form.selprgl;
    widgets.selprgmn = form.selprgmn;
    widgets.Tabcurve = form.Tabcurve;
    widgets.tabInfo = form.tabInfo;
    return widgets;
}

// Builds the Widgets of the window's Configuration area (LoadSettings, SaveSettings). Several of
// its items, such as cur_filter_mn, ShortDisplayMN and vatittlemn, are also given to Displays.
// frontstb, the status bar, is also given to Recording.
FrontSettings::Widgets Settings(const Ui::TPsuFrontpF &form)
{
    FrontSettings::Widgets widgets;
    widgets.allowinfirewallMN = form.allowinfirewallMN;
    widgets.commmn = form.commmn;
    widgets.cur_filter_mn = form.cur_filter_mn;
    widgets.frontstb = form.frontstb;
    widgets.MacroMe = form.MacroMe;
    widgets.OnOutpuClearStatMN = form.OnOutpuClearStatMN;
    widgets.psuinfost = form.psuinfost;
    widgets.psustatusl = form.psustatusl;
    widgets.psuwebinfl = form.psuwebinfl;
    widgets.SearchPSuMN = form.SearchPSuMN;
    widgets.ShortDisplayMN = form.ShortDisplayMN;
    widgets.sruntime = form.sruntime;
    widgets.stata = form.stata;
    widgets.statp = form.statp;
    widgets.statr = form.statr;
    widgets.statv = form.statv;
    widgets.vatittlemn = form.vatittlemn;
    return widgets;
}

// The Sequencer group's buttons, box and panel go to DevicePrograms. It also gets Tabmanual, which
// Manual also binds, and trigb, which Displays also binds.
FrontDevicePrograms::Widgets DevicePrograms(const Ui::TPsuFrontpF &form)
{
    FrontDevicePrograms::Widgets widgets;
    widgets.output = form.output;
    widgets.seqbpan = form.seqbpan;
    widgets.SeqCB = form.SeqCB;
    widgets.seqpauseb = form.seqpauseb;
    widgets.seqrunb = form.seqrunb;
    widgets.seqstopb = form.seqstopb;
    widgets.Tabmanual = form.Tabmanual;
    widgets.trigb = form.trigb;
    return widgets;
}

// Macros gets only the memo and its page. The window itself compares the current page with
// TabMacro in tabInfoChange to show the edit hint.
FrontMacros::Widgets Macros(const Ui::TPsuFrontpF &form)
{
    FrontMacros::Widgets widgets;
    widgets.MacroMe = form.MacroMe;
    widgets.TabMacro = form.TabMacro;
    return widgets;
}

// MainTimer gets centralwidget and the two colour bars, while the window's resizeEvent keeps
// setting their geometry. The area draws on them, but their placement stays with the window.
FrontMainTimer::Widgets MainTimer(const Ui::TPsuFrontpF &form)
{
    FrontMainTimer::Widgets widgets;
    widgets.centralwidget = form.centralwidget;
    widgets.colorpan_bottom = form.colorpan_bottom;
    widgets.colorpan_top = form.colorpan_top;
    widgets.panelp = form.panelp;
    widgets.panelv = form.panelv;
    widgets.runpan = form.runpan;
    widgets.runtimem = form.runtimem;
    widgets.singlemeasuremn = form.singlemeasuremn;
    return widgets;
}

// Recording gets the status bar, outindpan and selprgl. outindpan is also moved by the window's
// FormResize, so its position is not the area's to keep.
FrontRecording::Widgets Recording(const Ui::TPsuFrontpF &form)
{
    FrontRecording::Widgets widgets;
    widgets.frontstb = form.frontstb;
    widgets.outindpan = form.outindpan;
    widgets.selprgl = form.selprgl;
    return widgets;
}

// GraphControls gets the graph's menu items and the statistics labels stata, statp, statr and
// statv, which Displays and Settings also receive.
FrontGraphControls::Widgets GraphControls(const Ui::TPsuFrontpF &form)
{
    FrontGraphControls::Widgets widgets;
    widgets.adaptfixmn = form.adaptfixmn;
    widgets.ClerGraphMN = form.ClerGraphMN;
    widgets.currcvisMN = form.currcvisMN;
    widgets.fixedscalemn = form.fixedscalemn;
    widgets.graphtimevisMN = form.graphtimevisMN;
    widgets.powcvisMN = form.powcvisMN;
    widgets.rescvisMN = form.rescvisMN;
    widgets.stata = form.stata;
    widgets.statp = form.statp;
    widgets.statr = form.statr;
    widgets.statv = form.statv;
    widgets.voltcvisMN = form.voltcvisMN;
    return widgets;
}

}   // namespace FrontAreaWidgets
