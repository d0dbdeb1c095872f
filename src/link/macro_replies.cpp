/*
 * Prepares a macro's command text for sending and counts the reply lines its queries should give,
 * then reads replies through a caller-supplied read function that waits up to a given number of
 * milliseconds and returns what arrived. An empty read is taken as nothing more coming; each
 * reading loop also stops at its time limit or byte cap. After a macro, the poll reply is found by
 * its field count, and DrainLeftovers empties whatever is still arriving.
 */
#include "link/macro_replies.h"

#include "core/escapes.h"

#include <QStringList>

namespace MacroReplies {

QString TextToSend(const QString &macroCommand)
{
    QString text = UnescapeCommand(macroCommand);
    text.replace(QLatin1String(";;"), QLatin1String(";"));
    return text;
}

bool WantsReply(const QString &text)
{
    return text.contains(u'?');
}

int ExpectedReplyLines(const QString &text)
{
    int n = 0;
    // One reply line per line holding a '?': "a?;b?" counts as one, "a?\nb\nc?" as two.
    for (const QString &line : text.split(u'\n'))
        if (line.contains(u'?'))
            ++n;
    return n;
}

int ReplyLinesIn(const QByteArray &bytes)
{
    return int(bytes.count('\n'));
}

QByteArray ReadReplies(int expected, int timeoutMs, const std::function<QByteArray(int)> &read,
                       const std::function<std::int64_t()> &nowMs, int maxBytes)
{
    QByteArray bytes;
    if (expected <= 0 || maxBytes <= 0 || !read || !nowMs)
        return bytes;
    const std::int64_t end = nowMs() + timeoutMs;
    bool first = true;
    while (ReplyLinesIn(bytes) < expected && bytes.size() < maxBytes) {
        const std::int64_t left = end - nowMs();
        // The first read happens even with no time left, waiting 0 ms.
        if (left <= 0 && !first)
            break;
        first = false;
        const QByteArray piece = read(int(std::max<std::int64_t>(left, 0)));
        if (piece.isEmpty())
            break;
        // A read takes whatever has arrived, which may be more than is left
        // of the limit.
        bytes += piece.left(maxBytes - bytes.size());
    }
    return bytes;
}

namespace {

// Where the first complete line with `fields` fields begins (-1: none), and
// where the complete lines end.
qsizetype PollLineStart(const QByteArray &bytes, int fields, qsizetype *completeEnd)
{
    // Fields are separators plus one: with fields 3 and "ok\n1;2;3\n" the first line is skipped
    // and 3 is returned.
    qsizetype start = 0;
    *completeEnd = 0;
    for (;;) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            return -1;
        *completeEnd = lf + 1;
        const qsizetype separators = QByteArrayView(bytes).sliced(start, lf - start).count(';');
        if (separators + 1 == fields)
            return start;
        start = lf + 1;
    }
}

}   // namespace

QByteArray PollReplyAfterMacro(const QByteArray &first, int fields, int timeoutMs,
                               const std::function<QByteArray(int)> &read, const std::function<std::int64_t()> &nowMs,
                               int maxBytes)
{
    QByteArray all = first;
    qsizetype scanned = 0;   // complete lines before this are the macro's
    const std::int64_t end = nowMs ? nowMs() + timeoutMs : 0;
    for (;;) {
        qsizetype completeEnd = 0;
        // A view without copying; all grows only after the view is used. Starting at scanned skips
        // lines already checked, so each round scans only new data.
        const qsizetype start = PollLineStart(QByteArray::fromRawData(all.constData() + scanned, all.size() - scanned),
                                              fields, &completeEnd);
        if (start >= 0)
            return all.mid(scanned + start);
        scanned += completeEnd;
        if (!read || !nowMs || all.size() >= maxBytes)
            break;
        const std::int64_t left = end - nowMs();
        if (left <= 0)
            break;
        const QByteArray piece = read(int(left));
        if (piece.isEmpty())
            break;
        all += piece;
    }
    // With no poll line found, everything read is returned, the macro's lines included.
    return all;
}

QByteArray DrainLeftovers(const std::function<QByteArray(int)> &read, int quietMs, int maxRounds)
{
    QByteArray discarded;
    if (!read)
        return discarded;
    // Each round waits up to quietMs; the first empty read ends the drain, and maxRounds caps the
    // number of reads.
    for (int i = 0; i < maxRounds; ++i) {
        const QByteArray piece = read(quietMs);
        if (piece.isEmpty())
            break;
        discarded += piece;
    }
    return discarded;
}

}   // namespace MacroReplies
