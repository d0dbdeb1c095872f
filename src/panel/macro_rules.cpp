/*
 * Builds the data for the twelve macro buttons and decides what a click on one does. Buttons()
 * calls ButtonGeometry, ButtonHint and ButtonEnabled for each number 1..12 and reads captions and
 * commands at that same index, so slot 0 of each Texts array is never read. Click() only returns
 * flags and texts, and the caller applies them. MemoAfterDone and MemoAfterReply give the next
 * memo text, built from the current memo or from a reply.
 */
#include "panel/macro_rules.h"

namespace MacroRules {

QRect ButtonGeometry(int n)
{
    if (n < 1 || n > MacroCount)
        return {};
    // Example: n = 5 gives row (5 - 1) / 2 = 2; it is odd, so left is 12 and top is 16 + 2 * 33 =
    // 82. n = 12 gives row 5, left 256 and top 181.
    const int row = (n - 1) / 2;
    const int left = (n % 2 == 1) ? 12 : 256;
    return QRect(left, 16 + row * 33, 228, 27);
}

QString ButtonHint(const QString &caption, const QString &command)
{
    // An empty caption gets EditHint whatever the command is, because this test comes before the
    // "?" test.
    if (caption.isEmpty())
        return QString::fromLatin1(EditHint);
    if (command.contains(u'?'))
        return command + u'\n' + QStringLiteral("Result will be shown in Status Bar...");
    return QStringLiteral("Send Command: \"") + command + QStringLiteral("\" to device.");
}

bool ButtonEnabled(const QString &caption)
{
    return !caption.isEmpty();
}

QList<MacroButton> Buttons(const Texts &captions, const Texts &commands)
{
    QList<MacroButton> list;
    for (int n = 1; n <= MacroCount; ++n) {
        MacroButton b;
        b.number = n;
        b.geometry = ButtonGeometry(n);
        b.caption = captions[std::size_t(n)];
        b.hint = ButtonHint(b.caption, commands[std::size_t(n)]);
        b.enabled = ButtonEnabled(b.caption);
        list << b;
    }
    return list;
}

ClickOutcome Click(bool connected, int tag, const QString &caption, const Texts &commands)
{
    ClickOutcome o;
    if (!connected) {
        o.setStatus = true;
        o.status = QString::fromLatin1(NotConnectedText);
        return o;
    }
    // A tag outside 1..12 is no macro button of ours.
    if (tag < 1 || tag > MacroCount)
        return o;
    o.setMemo = true;
    o.memo = RunningText(caption);
    o.send = true;
    // The command is looked up by tag, while the memo text uses the caption the caller passed in.
    o.command = commands[std::size_t(tag)];
    return o;
}

QString RunningText(const QString &caption)
{
    return QStringLiteral("Running Macro ") + caption;
}

QString MemoAfterDone(const QString &memo)
{
    return memo + u'\n' + QString::fromLatin1(DoneText);
}

QString MemoAfterReply(const QString &reply)
{
    return reply;
}

}   // namespace MacroRules
