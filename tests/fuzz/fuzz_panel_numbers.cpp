// Fuzz target: the front panel's number rules: the strict parsing of typed
// numbers, the set-point limits, the display texts and the bars, with
// numbers typed as text and with every bit pattern of a double (what a
// unit's reply can turn into: huge, tiny, negative maxima).
#include "fuzz_input.h"

#include "panel/panel_logic.h"

#include <cmath>
#include <cstdlib>

using namespace Panel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);

    // Strict parsing: a finite number or nothing; a number parsed reads back
    // from its own shortest text.
    const std::optional<double> typed = ParseNumber(in.text);
    if (typed) {
        FUZZ_CHECK(std::isfinite(*typed));
        FUZZ_CHECK(ParseNumber(QString::number(*typed, 'g', 17)) == typed);
    }
    (void)InvalidFloatMessage(in.text);

    const double a = typed.value_or(in.rawDouble(0));
    const double b = in.rawDouble(1);
    const double c = in.rawDouble(2);
    const double d = in.rawDouble(3);

    // Limits: a sink value is never positive; a value within 1.1 x its
    // maximum stays as typed.
    const double sink = LimitSink(a, b);
    if (std::isfinite(a) && std::isfinite(b))
        FUZZ_CHECK(sink <= 0);
    const double limited = LimitToMax(a, b);
    FUZZ_CHECK(limited == a || limited == b || (std::isnan(a) && std::isnan(limited)));
    (void)SinkMax(b);

    // Display texts and the values behind them.
    const bool lessDigits = in.flag(0);
    const DisplayTexts t = FormatDisplays(a, b, c, d, lessDigits, in.rawDouble(4), in.rawDouble(5));
    FUZZ_CHECK(t.volt.endsWith(u'V') && t.amp.endsWith(u'A'));
    (void)ResistanceOf(a, b, c, d, in.flag(0, 1));
    (void)ResistanceHint(a, b);
    (void)TaskbarTitle(a, b, c);
    (void)GeneralNumber(a);
    (void)DeviceErrorText(in.int32(0));
    (void)StatusLineText(in.int32(0), in.int32(4), in.int32(8), in.int32(12), a);
    (void)DecodeStatusA(in.int32(0), in.int32(4));
    (void)DecodeStatusB(in.int32(0));
    (void)EnergyRowTexts(lessDigits, a, b, c, d);
    (void)ComputeBarRanges(in.flag(0, 2), a, b, c, d, in.rawDouble(4));

    // Bars: whatever the unit reports, the geometry stays within its limits.
    for (const BarGeometry &g : {VoltBar(a, b), AmpBar(c, d), PowBar(a, c), EitherSideOfZeroBar(b, d, in.flag(0, 5))})
        FUZZ_CHECK(std::abs(g.width) <= BarPixelLimit + 1 && std::abs(g.left) <= BarPixelLimit + 215);
    FUZZ_CHECK(std::abs(BarPosition(a)) <= BarPositionLimit);
    FUZZ_CHECK(BarMaximum(b) >= 0 && BarMaximum(b) <= BarPositionLimit);
    (void)DefaultSinkSetpoints(a, b, c, d, in.rawDouble(4));

    InfoInputs info;
    info.cpModel = in.flag(0, 3);
    info.idn = in.text;
    info.pud = in.text;
    info.interfaces = in.text;
    info.maxVolt = a;
    info.maxAmp = b;
    info.limVolt = c;
    info.limNegAmp = d;
    info.limNegAmpOn = in.flag(0, 4);
    (void)InfoText(info);
    (void)ComputeLimitMarks(info);

    // Statistics of what the unit reports.
    StatisticsClearValues(0);
    StatisticsAdd(a, b, c, d);
    StatisticsAdd(b, c, d, a);
    for (int row = 1; row <= 4; ++row)
        (void)StatisticsRow(row);

    // The slow change between two sets of set-points.
    SlowChange change;
    change.directSend({a, b, c});
    if (change.begin({d, a, b})) {
        for (int i = 0; i < SlowChange::Steps && change.active(); ++i)
            change.finishStep(change.next());
    }
    return 0;
}
