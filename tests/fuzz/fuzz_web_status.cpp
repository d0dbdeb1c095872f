// Fuzz target: the unit's web status page as the reader cleans it and picks
// its values and flags out. The line shown is bounded and holds no control or
// format character; each value is a piece of the cleaned page within its
// bound; the indicators follow the rule for the marks (checked here against
// a plain scan of every position).
#include "fuzz_input.h"

#include "core/text_formats.h"
#include "link/web_status.h"

#include <QList>
#include <cstring>

using namespace WebStatus;

namespace {

// Start positions (from 0) of every occurrence of mark in text.
QList<qsizetype> Occurrences(const QByteArray &text, const QByteArray &mark)
{
    QList<qsizetype> at;
    for (qsizetype p = 0; p + mark.size() <= text.size(); ++p)
        if (std::memcmp(text.constData() + p, mark.constData(), size_t(mark.size())) == 0)
            at << p;
    return at;
}

// The indicators by the rule: -1 when "<indicators>" stands nowhere or
// starts within the first 10 bytes; otherwise each flag that starts at the
// 11th byte or later adds its bit.
std::int32_t IndicatorsByScan(const QByteArray &cleaned)
{
    const QList<qsizetype> block = Occurrences(cleaned, "<indicators>");
    if (block.isEmpty() || block.first() < 10)
        return -1;
    std::int32_t bits = 0;
    const struct {
        const char *mark;
        std::int32_t bit;
    } flags[] = {{"<SYSERR>", 1}, {"<ETH>", 2}, {"<INTERF>", 4}};
    for (const auto &f : flags)
        for (qsizetype p : Occurrences(cleaned, f.mark))
            if (p >= 10) {
                bits += f.bit;
                break;
            }
    return bits;
}

void CheckLine(const QString &text)
{
    FUZZ_CHECK(text.size() <= StatusLineMaxLength);
    FUZZ_CHECK(text.startsWith(QStringLiteral("Temp: ")));
    for (char32_t c : text.toUcs4())
        FUZZ_CHECK(!IsHiddenOrBrokenCharacter(c));
}

void CheckPage(const QByteArray &joined)
{
    const QByteArray cleaned = CleanPage(joined);
    FUZZ_CHECK(cleaned.size() <= joined.size());
    FUZZ_CHECK(!cleaned.contains('\r') && !cleaned.contains('\n'));

    for (const QByteArray &tag : {QByteArray("<system>"), QByteArray("<fan>"), QByteArray("<vac>")}) {
        const QByteArray v = TagValue(cleaned, tag);
        FUZZ_CHECK(v.size() <= 5);
        FUZZ_CHECK(cleaned.contains(v));
        FUZZ_CHECK(!v.contains("</value>"));
    }
    const QByteArray up = Uptime(cleaned);
    FUZZ_CHECK(up.size() <= 41);
    FUZZ_CHECK(cleaned.contains(up));
    FUZZ_CHECK(!up.contains("</printas>"));

    const std::int32_t ind = Indicators(cleaned);
    FUZZ_CHECK(ind == IndicatorsByScan(cleaned));
    FUZZ_CHECK(ind >= -1 && ind <= 7);

    const Result r = ResultFromPage(joined);
    FUZZ_CHECK(r.error == 0);
    FUZZ_CHECK(r.indicators.has_value() && *r.indicators == ind);
    CheckLine(r.text);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);

    // The page as one piece (and the further read that found nothing), and
    // cut in two pieces where the input's last byte says.
    CheckPage(JoinPieces({in.bytes, QByteArray()}));
    const qsizetype cut = in.bytes.isEmpty() ? 0 : in.byteFromEnd(0) % (in.bytes.size() + 1);
    CheckPage(JoinPieces({in.bytes.left(cut), in.bytes.mid(cut), QByteArray()}));
    // The page as it came, without the reader's joining.
    CheckPage(in.bytes);

    // A failed connect: the code in the text, the indicators left alone.
    const Result e = ResultFromError(in.int32(0));
    FUZZ_CHECK(e.text == ErrorText(in.int32(0)) && e.error == in.int32(0) && !e.indicators.has_value());
    return 0;
}
