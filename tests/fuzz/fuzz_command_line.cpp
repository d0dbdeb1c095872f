// Fuzz target: the option parser. The input is the command line, one
// argument per line.
#include "fuzz_input.h"

#include "core/colours.h"
#include "core/command_line.h"

#include <QStringList>

#include <optional>

namespace {

std::optional<int> StrictInt(const QString &a)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < a.size() && (a.at(i) == u'+' || a.at(i) == u'-'))
        negative = a.at(i++) == u'-';
    if (i == a.size())
        return std::nullopt;
    long long v = 0;
    for (; i < a.size(); ++i) {
        const char16_t c = a.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
        if (v > 2147483648LL)
            return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(v);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    const QStringList args = in.text.split(u'\n');
    const CommandLine cl(args);
    const StartOptions o = StartOptions::parse(cl);
    (void)ColorByName(o.bar);
    (void)PositionOptionValue(o.left);
    (void)PositionOptionValue(o.upper);

    // Every letter and every long name, whatever the program knows.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QChar l = QLatin1Char(letter);
        const QString name = args.value(in.small(0, int(args.size())));
        const bool has = cl.hasOption(l, name.mid(2));
        const QString value = cl.optionValue(l, name.mid(2));
        // A value is only found for an option that is there.
        FUZZ_CHECK(has || value.isEmpty());
    }
    for (const QString &a : args) {
        // A whole-text decimal number within int (one optional sign) is its
        // value; anything else gives 10.
        const std::optional<int> expected = StrictInt(a);
        FUZZ_CHECK(PositionOptionValue(a) == expected.value_or(10));
    }
    // The value of -l comes back as the number it was written from.
    const std::int32_t n = in.int32(0);
    FUZZ_CHECK(PositionOptionValue(QString::number(n)) == n);
    return 0;
}
