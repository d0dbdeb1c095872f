// What the session sends for a macro and how it reads the replies: every
// query line of a macro is answered by one reply line, and nothing a macro
// asked for may be left for the next poll to read.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace MacroReplies {

// The macro's command with its escapes expanded and every ";;" made ";"
// (one pass); the session sends it followed by a line feed.
QString TextToSend(const QString &macroCommand);

// The text asks a question: it holds "?" somewhere.
bool WantsReply(const QString &text);

// Reply lines the unit sends for the text: one for every line of it (lines
// end at LF; an escaped line end is CR LF) that holds "?". Commands joined by
// ";" in one line are answered in one line.
int ExpectedReplyLines(const QString &text);

// Reply lines held by the received bytes (their line feeds).
int ReplyLinesIn(const QByteArray &bytes);

// Reads with read(timeoutMs) (whatever arrived within that time; empty when
// nothing came or the connection failed) until `expected` reply lines have
// come, at most timeoutMs in all. Returns the bytes read, at most maxBytes of
// them (nothing when maxBytes is 0 or less).
// nowMs is a monotonic millisecond clock.
QByteArray ReadReplies(int expected, int timeoutMs, const std::function<QByteArray(int)> &read,
                       const std::function<std::int64_t()> &nowMs, int maxBytes = 1 << 20);

// The reply of a poll that follows a macro query. The unit answers in order,
// so whatever is left of the macro's replies (a reply that came after the
// receive time-out, a second answer to one query) arrives ahead of the
// poll's own reply. `first` holds the bytes of the poll's first read; the
// poll's reply is the first complete line with `fields` fields (texts
// between ";"): the lines ahead of it are read away, and further reads
// (read(ms), as for ReadReplies) wait for it until timeoutMs have passed
// since the first read. Returns the bytes from that line on; when no such
// line comes (or maxBytes have been read), everything read, as any reply of
// a poll would be taken.
QByteArray PollReplyAfterMacro(const QByteArray &first, int fields, int timeoutMs,
                               const std::function<QByteArray(int)> &read, const std::function<std::int64_t()> &nowMs,
                               int maxBytes = 1 << 20);

// Reads and discards whatever still arrives, each read waiting quietMs, until
// a read finds nothing, at most maxRounds reads. Returns what was discarded.
QByteArray DrainLeftovers(const std::function<QByteArray(int)> &read, int quietMs = 20, int maxRounds = 50);

}   // namespace MacroReplies
