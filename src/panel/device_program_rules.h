// The stored-program group ("Se&quencer") of the manual page: which button
// carries the frame and is enabled in each state the unit reports, the texts,
// what each button sends, and the program choice. No widgets here.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace DeviceProgramRules {

// DeviceSeqState: the state the unit reported.
enum SeqStateCode : int { SeqUnknown = 0, SeqStop = 1, SeqPause = 2, SeqRun = 3 };
// SeqState as an action for CC_SEQUENCER.
enum SeqAction : int { ActStop = 1, ActPause = 2, ActRun = 3, ActContinue = 4 };

inline constexpr const char *GroupCaption = "Se&quencer";
inline constexpr const char *SeqCBHint = " selected Sequence ";
inline constexpr int SeqCBRows = 25;
inline constexpr const char *RunCaption = "\u25BA &Run";
inline constexpr const char *RunHintStart = "--";
inline constexpr const char *PauseCaption = "\u25CB &Pause";
inline constexpr const char *PauseHint = " Pause / Continue ";
inline constexpr const char *StopCaption = "\u25A0 S&top";
inline constexpr const char *StopHint = " Stop Sequence ";
inline constexpr const char *TriggerCaption = "Tri&gger";
inline constexpr const char *TriggerHint = " send Trigger to PSU (when Sequence waits for TRG) ";

// Run's hint once a step is reported: "Step: " and the number.
QString RunHint(int step);

enum class Button { None, Run, Pause, Stop };

// What UpdateSequencerButtons changes for a reported state. Unset optionals
// and Button::None leave the widget as it is.
struct ButtonsUpdate {
    bool changes = false;   // false: the state is none of 0..3, nothing changes
    Button captionOn = Button::None;
    QString caption;   // written on captionOn
    std::optional<bool> runEnabled, pauseEnabled, stopEnabled;
    QRect frame;   // new bounds of the frame panel seqbpan
};
// run, pause, stop: the bounds of the three buttons (in the group).
ButtonsUpdate UpdateSequencerButtons(int state, const QRect &run, const QRect &pause, const QRect &stop);

// A 2-pixel frame around a button of the row: its left - 2 and width + 4;
// the top and height from Run: top - 2, height + 4.
QRect FrameAround(const QRect &button, const QRect &run);
// State unknown: 4 x 4 at Stop's left + 2 and Run's top + 2, behind Stop.
QRect HiddenFrame(const QRect &run, const QRect &stop);

// What a button sends (synchronously, to the communication window).
struct Command {
    int code = 0;   // CC_SEQUENCER or CC_TRIGGER
    int lParam = 0;
    bool outputOffFirst = false;   // the output toggle goes off (and OutputWanted with it) first
};
Command RunCommand();
// Continue (4) while the unit reports PAUSE, else pause (2).
Command PauseCommand(int deviceSeqState);
Command StopCommand();
Command TriggerCommand();

// A program picked in the list: while Run is enabled the choice becomes
// SeqName and is sent (CC_SELECT_SEQUENCE, lParam 1); otherwise the list is
// restored (items from SeqCatalog, text SeqName) and nothing is sent.
struct Selection {
    bool send = false;
    QString seqName;   // the new SeqName when send
    bool restore = false;
};
Selection SelectProgram(bool runEnabled, const QString &chosen);

// The list's items: the catalogue's lines, without trailing empty ones.
QStringList CatalogItems(const QString &seqCatalog);

}   // namespace DeviceProgramRules
