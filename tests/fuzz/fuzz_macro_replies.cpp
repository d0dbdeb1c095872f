// Fuzz target: a macro's text as the session sends it, and the reading of
// the replies it caused. The input is what the unit sends; the parameters
// come from its end: byte 0 the byte limit of the reading, byte 1 the reply
// lines expected, byte 2 the size of each read, byte 3 the clock's step per
// read, byte 4 the fields of a poll reply.
#include "fuzz_input.h"

#include "link/macro_replies.h"

#include <QList>

#include <algorithm>
#include <functional>

using namespace MacroReplies;

namespace {

// Hands the bytes out in pieces of one size, one piece per read, on a clock
// that advances by a fixed step per read.
struct Pieces {
    QByteArray rest;
    int size = 1;
    int step = 0;
    std::int64_t clock = 0;
    int reads = 0;
    QByteArray operator()(int)
    {
        ++reads;
        clock += step;
        const QByteArray piece = rest.left(size);
        rest.remove(0, piece.size());
        return piece;
    }
};

int FieldsOf(QByteArrayView line)
{
    return int(line.count(';')) + 1;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    const int maxBytes = in.byteFromEnd(0);
    const int expected = in.small(1, 4);
    const int pieceSize = std::max(1, int(in.byteFromEnd(2)));
    const int step = in.small(3, 400);
    const int fields = 1 + in.small(4, 8);
    constexpr int TimeoutMs = 1000;

    // The replies of a macro: never more than the byte limit, and only what
    // came, in its order.
    {
        Pieces r{in.bytes, pieceSize, step};
        const QByteArray got = ReadReplies(
            expected, TimeoutMs, std::ref(r), [&r] { return r.clock; }, maxBytes);
        FUZZ_CHECK(got.size() <= maxBytes);
        FUZZ_CHECK(in.bytes.startsWith(got));
        FUZZ_CHECK(expected > 0 || r.reads == 0);
        FUZZ_CHECK(ReplyLinesIn(got) == got.count('\n'));
    }

    // The poll after a macro: the reply taken is the end of what was read;
    // ahead of it only complete lines that are no poll reply.
    {
        Pieces r{in.bytes.mid(pieceSize), pieceSize, step};
        const QByteArray first = in.bytes.left(pieceSize);
        const QByteArray got = PollReplyAfterMacro(first, fields, TimeoutMs, std::ref(r), [&r] { return r.clock; });
        const QByteArray read = in.bytes.left(in.bytes.size() - r.rest.size());
        FUZZ_CHECK(read.endsWith(got));
        if (got != read) {
            const qsizetype lf = got.indexOf('\n');
            FUZZ_CHECK(lf >= 0 && FieldsOf(QByteArrayView(got).first(lf)) == fields);
            const QByteArray ahead = read.first(read.size() - got.size());
            FUZZ_CHECK(ahead.endsWith('\n'));
            for (const QByteArray &line : ahead.chopped(1).split('\n'))
                FUZZ_CHECK(FieldsOf(line) != fields);
        }
    }

    // What is drained is what came, within its rounds.
    {
        Pieces r{in.bytes, pieceSize, step};
        const QByteArray drained = DrainLeftovers(std::ref(r), 20, 8);
        FUZZ_CHECK(in.bytes.startsWith(drained));
        FUZZ_CHECK(drained.size() <= qsizetype(8) * pieceSize);
    }

    // The text sent: it asks a question exactly when a reply line is expected.
    {
        const QString text = TextToSend(in.text);
        FUZZ_CHECK(WantsReply(text) == text.contains(u'?'));
        FUZZ_CHECK((ExpectedReplyLines(text) > 0) == WantsReply(text));
        FUZZ_CHECK(ExpectedReplyLines(text) <= text.count(u'\n') + 1);
    }
    return 0;
}
