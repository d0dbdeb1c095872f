// Fuzz target: the measurement file's place, which takes the unit's serial
// text from the outside. The whole input is the serial text, and as an
// identification reply ("maker,model,serial,firmware") it gives the serial
// the session takes from it; each line of the input is a serial as well.
// The serial's folder is never empty (it is left out instead), never a path
// (no "/", no ".."), has no control or format character, fits one file
// name, and reads as itself when given again.
#include "fuzz_input.h"

#include "core/shared_state.h"
#include "core/text_formats.h"
#include "link/reply_parsers.h"
#include "recording/measurement_file.h"

#include <QDir>

namespace {

void SerialFolder(const QString &serial, TDateTime start)
{
    const QString name = SerialFolderName(serial);
    const QString dataDir = QStringLiteral("/data/");
    const QString measured = dataDir + QStringLiteral("Measured");
    const QString folder = MeasurementFolder(dataDir, true, serial);

    if (name.isEmpty()) {
        FUZZ_CHECK(folder == measured);
    } else {
        // One folder inside "Measured", never a path.
        FUZZ_CHECK(folder == measured + QLatin1Char('/') + name);
        FUZZ_CHECK(!name.contains(u'/'));
        FUZZ_CHECK(!name.contains(QLatin1String("..")));
        FUZZ_CHECK(name != QLatin1String("."));
        FUZZ_CHECK(QDir::cleanPath(folder) == folder);
        FUZZ_CHECK(name.toUtf8().size() <= SerialFolderMaxBytes);
        // No control, format or separator character, no broken pair.
        const auto codes = name.toUcs4();
        FUZZ_CHECK(QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), codes.size()) == name);
        for (const char32_t code : codes)
            FUZZ_CHECK(!IsHiddenOrBrokenCharacter(code));
        // Given again, the name stays what it is.
        FUZZ_CHECK(SerialFolderName(name) == name);
    }
    // A serial with a letter or a digit among its first characters has a
    // folder of its own (60 characters fit the name whatever they are).
    bool letterOrDigit = false;
    for (const QChar c : serial.left(60))
        letterOrDigit = letterOrDigit || c.isLetterOrNumber();
    if (letterOrDigit)
        FUZZ_CHECK(!name.isEmpty());

    // Without a folder per serial the text plays no part.
    FUZZ_CHECK(MeasurementFolder(dataDir, false, serial) == measured);
    // The file sits right in the folder.
    const QString file = MeasurementFileName(dataDir, true, serial, start);
    FUZZ_CHECK(file.startsWith(folder + QLatin1Char('/')));
    FUZZ_CHECK(!file.mid(folder.size() + 1).contains(u'/'));
    FUZZ_CHECK(file.endsWith(QLatin1String(".txt")));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzInput in(data, size);
    // A start time from the input's end: any day of the files' calendar.
    const TDateTime start = 36526.0 + static_cast<double>(static_cast<std::uint32_t>(in.int32(0)) % 40000000u) / 1000.0;
    SerialFolder(in.text, start);
    SerialFolder(SessionParse::SerialField(in.text), start);
    for (const QString &line : in.text.split(u'\n'))
        SerialFolder(SessionParse::SerialField(line.trimmed()), start);
    return 0;
}
