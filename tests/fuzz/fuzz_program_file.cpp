// Fuzz target: the program file. The program read from any document,
// written into that document and read again is the same program; it is the
// same when written into an empty document; keys outside the program
// (other sections, unknown [Timing] keys) keep their values; and writing it
// twice gives the same bytes as writing it once.
#include "fuzz_input.h"

#include "core/ini_document.h"
#include "program/program_file.h"

#include <QSet>

#include <optional>

namespace {

void checkSame(const ProgramRecords &a, const ProgramRecords &b)
{
    for (int i = 0; i < ProgramRecords::ChannelCount; ++i) {
        const TimingChannel &x = a.TimingChannels[static_cast<size_t>(i)];
        const TimingChannel &y = b.TimingChannels[static_cast<size_t>(i)];
        FUZZ_CHECK(x.OnTime == y.OnTime);
        FUZZ_CHECK(x.OffTime == y.OffTime);
        FUZZ_CHECK(x.Blink == y.Blink);
        FUZZ_CHECK(x.Total == y.Total);
        FUZZ_CHECK(x.Active == y.Active);
    }
    FUZZ_CHECK(a.CurveSteps.size() == b.CurveSteps.size());
    for (size_t k = 0; k < a.CurveSteps.size() && k < b.CurveSteps.size(); ++k) {
        FUZZ_CHECK(a.CurveSteps[k].Duration == b.CurveSteps[k].Duration);
        FUZZ_CHECK(a.CurveSteps[k].Volt == b.CurveSteps[k].Volt);
        FUZZ_CHECK(a.CurveSteps[k].Amp == b.CurveSteps[k].Amp);
    }
}

QString folded(const QString &name)
{
    return name.trimmed().toLower();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    const IniDocument doc = IniDocument::parse(in.bytes);
    const ProgramRecords program = ProgramFormat::read(doc);
    FUZZ_CHECK(!program.CurveSteps.empty() && program.CurveSteps.size() <= ProgramRecords::MaxSteps);

    // Written into the document it came from, read again.
    IniDocument written = doc;
    ProgramFormat::write(written, program);
    const QByteArray bytes = written.toBytes();
    const IniDocument reread = IniDocument::parse(bytes);
    checkSame(program, ProgramFormat::read(reread));

    // Written into an empty document, read again.
    IniDocument fresh;
    ProgramFormat::write(fresh, program);
    checkSame(program, ProgramFormat::read(IniDocument::parse(fresh.toBytes())));

    // Keys the program does not write keep their values.
    QSet<QString> timingKeys;
    for (const QString &key : fresh.keys(QStringLiteral("Timing")))
        timingKeys.insert(folded(key));
    for (const QString &section : doc.sectionNames()) {
        const QString s = folded(section);
        if (s == QLatin1String("curve"))
            continue;
        for (const QString &key : doc.keys(section)) {
            if (s == QLatin1String("timing") && timingKeys.contains(folded(key)))
                continue;
            FUZZ_CHECK(reread.value(section, key) == doc.value(section, key));
        }
    }

    // Written again: nothing changes.
    IniDocument again = reread;
    ProgramFormat::write(again, ProgramFormat::read(reread));
    FUZZ_CHECK(again.toBytes() == bytes);
    return 0;
}
