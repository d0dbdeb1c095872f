/*
 * Widget-free rules of the stored-program group, each mapping a reported state, a button press or
 * a catalogue text to a plain value. The panel then applies that value to its widgets or sends it.
 * The frame helpers compute the lime panel's bounds from button rectangles, UpdateSequencerButtons
 * combines them with captions and enabled states, and the Command builders pair a command code
 * with its lParam.
 */
#include "panel/device_program_rules.h"

#include "core/message_codes.h"

namespace DeviceProgramRules {

QString RunHint(int step)
{
    return QStringLiteral("Step: ") + QString::number(step);
}

QRect FrameAround(const QRect &button, const QRect &run)
{
    // Example: a button at (100,10,80,24) with Run at (10,10,80,24) gives (98,8,84,28).
    return QRect(button.left() - 2, run.top() - 2, button.width() + 4, run.height() + 4);
}

QRect HiddenFrame(const QRect &run, const QRect &stop)
{
    return QRect(stop.left() + 2, run.top() + 2, 4, 4);
}

ButtonsUpdate UpdateSequencerButtons(int state, const QRect &run, const QRect &pause, const QRect &stop)
{
    ButtonsUpdate u;
    switch (state) {
    // Unknown only moves the frame out of sight behind Stop; the caption stays unset and the
    // enabled states stay empty, so those widgets keep what they had.
    case SeqUnknown:
        u.changes = true;
        u.frame = HiddenFrame(run, stop);
        break;
    case SeqStop:
        u.changes = true;
        u.captionOn = Button::Stop;
        u.caption = QString::fromUtf8(StopCaption);
        u.frame = FrameAround(stop, run);
        u.runEnabled = true;
        u.pauseEnabled = false;
        u.stopEnabled = false;
        break;
    case SeqPause:
        u.changes = true;
        u.captionOn = Button::Pause;
        u.caption = QString::fromUtf8(PauseCaption);
        // Pause leaves pauseEnabled unset, so the Pause button keeps its previous enabled state.
        u.frame = FrameAround(pause, run);
        u.runEnabled = true;
        u.stopEnabled = true;
        break;
    case SeqRun:
        u.changes = true;
        u.captionOn = Button::Run;
        u.caption = QString::fromUtf8(RunCaption);
        u.frame = FrameAround(run, run);
        u.runEnabled = false;
        u.pauseEnabled = true;
        u.stopEnabled = true;
        break;
    default:
        break;
    }
    return u;
}

Command RunCommand()
{
    return {CC_SEQUENCER, ActRun, true};
}

Command PauseCommand(int deviceSeqState)
{
    // The same button continues (4) only while the unit reports PAUSE; from any other state,
    // including unknown, it pauses (2).
    return {CC_SEQUENCER, deviceSeqState == SeqPause ? ActContinue : ActPause, false};
}

Command StopCommand()
{
    return {CC_SEQUENCER, ActStop, true};
}

Command TriggerCommand()
{
    return {CC_TRIGGER, 1, false};
}

Selection SelectProgram(bool runEnabled, const QString &chosen)
{
    Selection s;
    if (runEnabled) {
        s.send = true;
        s.seqName = chosen;
    } else {
        s.restore = true;
    }
    return s;
}

QStringList CatalogItems(const QString &seqCatalog)
{
    QStringList names = seqCatalog.split(u'\n');
    // A catalogue ending in a line feed would give a blank last item: "A\nB\n" yields A and B, and
    // an empty catalogue yields an empty list. Empty lines in the middle are kept.
    while (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

}   // namespace DeviceProgramRules
