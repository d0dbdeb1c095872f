// Fuzz target: every reply parser, fed the same bytes as the unit could send
// them. One line per parser in the table below; a new parser that takes text
// from the unit gets its line there (parameters that are not text come from
// the input's end: in.small, in.flag, in.int32, in.rawDouble).
#include "fuzz_input.h"

#include "core/colours.h"
#include "link/reply_parsers.h"

#include <cmath>

using namespace SessionParse;

namespace {

// The check on PudColourWord below requires each of its characters to be in this set: '$', ASCII
// digits or upper-case ASCII letters, so a lower-case or non-ASCII character in a colour word ends
// the run.
bool IsColourWordChar(QChar c)
{
    return c == u'$' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

using Case = void (*)(const FuzzInput &in);

// Capture-free lambdas convert to the Case function pointer; every entry gets the same input, in
// table order, so one input reaches every parser.
const Case Cases[] = {
    [](const FuzzInput &in) {
        // ToNumber may return nothing, but a value it does return must be finite, whatever the
        // text spells.
        if (auto v = ToNumber(in.text))
            FUZZ_CHECK(std::isfinite(*v));
    },
    [](const FuzzInput &in) { (void)ToInt(in.text); },
    [](const FuzzInput &in) { FUZZ_CHECK(Fields(in.text, in.small(0, 12)).size() == in.small(0, 12)); },
    [](const FuzzInput &in) { FUZZ_CHECK(!ReplyText(in.bytes).contains(u'\n')); },
    [](const FuzzInput &in) {
        (void)ModelOf(in.text);
        (void)IsMakerOk(in.text);
    },
    [](const FuzzInput &in) {
        const std::int32_t n = SerialNumber(SerialField(in.text));
        // SerialNumber may refuse the field with -1, but otherwise it must read the same value
        // ToInt reads from that field.
        FUZZ_CHECK(n == -1 || n == ToInt(SerialField(in.text)));
    },
    [](const FuzzInput &in) {
        // The text before the colour mark ends where the mark starts in the
        // user data itself (upper-casing may make one character two).
        const QString text = PudTextOf(in.text);
        FUZZ_CHECK(in.text.startsWith(text));
        // PudTextOf, PudMarkerIndex and PudColourWord must agree on one marker position; e.g. if
        // the mark is found at 3, the text before it is the input's first 3 characters, which
        // begin "B:" or "b:".
        const qsizetype mark = PudMarkerIndex(in.text);
        bool hasMarker = false;
        (void)PudColourWord(in.text, &hasMarker);
        FUZZ_CHECK(hasMarker == (mark >= 0));
        if (mark < 0) {
            FUZZ_CHECK(text == in.text);
        } else {
            FUZZ_CHECK(text.size() == mark);
            FUZZ_CHECK(in.text.mid(mark, 2).toUpper() == QLatin1String("B:"));
            FUZZ_CHECK(PudMarkerIndex(text) < 0);
            // The colour word depends only on what follows the mark, so reading from the mark on
            // gives the same word.
            FUZZ_CHECK(PudColourWord(in.text.mid(mark)) == PudColourWord(in.text));
        }
    },
    [](const FuzzInput &in) {
        for (QChar c : PudColourWord(in.text))
            FUZZ_CHECK(IsColourWordChar(c));
    },
    [](const FuzzInput &in) {
        (void)ColorByName(PudColourWord(in.text));
        (void)ColorByName(in.text);
    },
    [](const FuzzInput &in) {
        (void)ColorBySerial(SerialNumber(in.text));
        (void)ColorBySerial(in.int32(0));
    },
    [](const FuzzInput &in) {
        // Whatever the text, each card count must land in 0..4.
        const Cards c = CardsOf(in.text + u';');
        FUZZ_CHECK(c.digio >= 0 && c.digio <= 4 && c.iso >= 0 && c.iso <= 4 && c.ms >= 0 && c.ms <= 4);
    },
    [](const FuzzInput &in) { (void)LimitOf(in.text.toUpper()); },
    [](const FuzzInput &in) { (void)ErrorCodeOf(in.text); },
    [](const FuzzInput &in) { (void)CatalogOf(in.text + u';'); },
    [](const FuzzInput &in) {
        const StateReadBack r = ReadBack(in.text);
        FUZZ_CHECK(r.state >= 0 && r.state <= 3);
    },
    [](const FuzzInput &in) {
        // With no number in the text, 1.0 is used; the second value is always twice the first.
        const auto v = ToNumber(in.text).value_or(1.0);
        (void)MaxPowerRule(in.flag(0), in.flag(0, 1), v, v * 2);
    },
    [](const FuzzInput &in) {
        SessionValuesRec w;
        // The field counts come from bytes 1 and 2 from the end (0..4 each); the filled record
        // then goes straight into the poll arithmetic, which is only run, not checked.
        ParsePollReply(in.text, in.small(1, 5), in.small(2, 5), in.flag(3), w);
        PollMath m;
        (void)ApplyPollMath(w, in.int32(4), in.flag(3, 1), 0.3, 0.7, in.rawDouble(0), m);
    },
    [](const FuzzInput &in) {
        // All four checks are on, with resistance limits taken from raw doubles (NaN and
        // infinities included); at most five failures may be counted.
        CheckBounds b{true, true, true, true, in.rawDouble(0), in.rawDouble(1), -1e3, 1e3, -1, 1, -1, 1};
        const CheckResult r = OutputCheck(in.text, in.rawDouble(2), b);
        FUZZ_CHECK(r.failures >= 0 && r.failures <= 5);
    },
    // The set-up's decisions, each from the replies it reads (fields of one input).
    [](const FuzzInput &in) { (void)IsYes(in.text); },
    [](const FuzzInput &in) {
        // The Fields check above guarantees exactly as many entries as asked for, so indexing
        // f[0]..f[3] stays in range.
        const QStringList f = Fields(in.text, 4);
        const MasterSlave m = MasterSlaveOf(f[0], f[1], f[2], f[3]);
        FUZZ_CHECK(!(m.isMaster && m.isSlave));
    },
    [](const FuzzInput &in) {
        const QStringList f = Fields(in.text, 5);
        // Each state must fit in its five low bits.
        FUZZ_CHECK((PowerSinkStateOf(f[0], f[1], f[2], f[3], f[4]) & ~31) == 0
                   && (NegativeSinkStateOf(f[0], f[1], f[2]) & ~31) == 0);
    },
    [](const FuzzInput &in) {
        const QStringList f = Fields(in.text, 5);
        const Maxima m = WorkingMaxima(ModelOf(in.text), f[0], f[1], f[2], f[3], f[4]);
        (void)MaximaLogLine(m);
        (void)UnitMaximaOf(m);
    },
    [](const FuzzInput &in) {
        const QStringList f = Fields(in.text, 5);
        (void)LimitsOf(f[0], f[1], f[2], f[3], f[4], in.flag(0));
    },
    [](const FuzzInput &in) {
        (void)IdentificationColour(in.text, in.int32(0), {in.flag(1), in.flag(1, 1), in.flag(1, 2), in.int32(4)});
    },
};

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    // A broken check aborts inside its case; otherwise every case runs and the input counts as
    // passed.
    for (Case c : Cases)
        c(in);
    return 0;
}
