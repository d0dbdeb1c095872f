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

QByteArray DrainLeftovers(const std::function<QByteArray(int)> &read, int quietMs, int maxRounds)
{
    QByteArray discarded;
    if (!read)
        return discarded;
    for (int i = 0; i < maxRounds; ++i) {
        const QByteArray piece = read(quietMs);
        if (piece.isEmpty())
            break;
        discarded += piece;
    }
    return discarded;
}

} // namespace MacroReplies
