// Fuzz target: durations (parser and the three texts), escapes of typed
// commands, the key filters and the small number texts.
#include "fuzz_input.h"

#include "core/escapes.h"
#include "core/text_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);

    // Durations: the parser gives a count of seconds or DurationInvalid, and
    // the full and fixed texts of any count read back as that count.
    const std::int32_t parsed = ParseDuration(in.text);
    FUZZ_CHECK(parsed == DurationInvalid || parsed >= 0);
    for (const std::int32_t n : {parsed, in.int32(0)}) {
        const std::int32_t expected = n > 0 ? n : 0;
        FUZZ_CHECK(ParseDuration(FormatDurationFull(n)) == expected);
        FUZZ_CHECK(ParseDuration(FormatDurationFixed(n)) == expected);
        FUZZ_CHECK(ParseDuration(FormatDurationShort(n)) <= expected);
    }
    for (QChar c : in.text)
        (void)DurationCharToken(c);

    // Escapes never lengthen a command.
    FUZZ_CHECK(UnescapeCommand(in.text).size() <= in.text.size());

    for (QChar c : StripControlChars(in.text))
        FUZZ_CHECK(c.unicode() > 30);

    // The key filters let only their own characters through.
    for (QChar c : NumericKeyFilter::filterText(NumericKeyFilter::Float, in.text))
        FUZZ_CHECK(QStringLiteral("\b-0123456789Ee.").contains(c));
    for (QChar c : NumericKeyFilter::filterText(NumericKeyFilter::Int, in.text))
        FUZZ_CHECK(QStringLiteral("\b-0123456789").contains(c));

    // Number texts.
    for (std::size_t k = 0; k < 3; ++k) {
        const QString eng = FormatEng(in.rawDouble(k));
        FUZZ_CHECK(!eng.contains(u','));
    }
    FUZZ_CHECK(ByteToHex(in.byteFromEnd(0)).size() == 2);
    FUZZ_CHECK(ThreeDigits(static_cast<std::uint16_t>(in.int32(0))).size() == 3);
    FUZZ_CHECK(IntToStrA(in.int32(0)) == QString::number(in.int32(0)));
    return 0;
}
