// Text helpers shared by the windows and the session: the key filters of the
// numeric edits, duration texts and their parser, and small number texts.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// The character that the floating-point key filter puts in place of ',' and
// '.'. Always '.'.
extern char DecimalSepChar;

// Filter of one typed character for a floating-point edit: backspace, '-',
// digits, 'E' and 'e' pass; ',' and '.' become DecimalSepChar; anything else
// (Enter, '+' and the space included) gives 0, which means "swallow the key".
char FloatKeyFilter(char key);

// Filter of one typed character for an integer edit: backspace, '-' and the
// digits pass; anything else gives 0.
char IntKeyFilter(char key);

// Two upper-case hexadecimal digits with a leading zero (0A, FF).
QString ByteToHex(std::uint8_t value);

// Three decimal digits with leading zeros; values above 999 give "999".
QString ThreeDigits(std::uint16_t value);

// The text without the characters of codes 0 to 30 (31 and above are kept).
QString StripControlChars(const QString &text);

// A text that came from outside (a unit's web page, a discovery reply) as it
// may be shown in a label or a grid cell: every control character (C0, DEL,
// C1), every format character (bidirectional overrides and isolates,
// zero-width characters, the byte-order mark, tags), line and paragraph
// separators, unpaired surrogates and non-characters are left out; every
// other character stays as it is.
QString PlainOutsideText(const QString &text);

// Whether PlainOutsideText leaves the character out.
bool IsHiddenOrBrokenCharacter(char32_t code);

// Engineering text of x: 4 to 1 decimals and k, M, G, T by magnitude.
QString FormatEng(double x);

// Decimal text without padding.
QString IntToStrA(std::int32_t value);

// Durations are whole seconds. n <= 0 gives "0s" for all three texts.
// The two largest units: "1w 2d 3h", "2d 3h", "3h 4m", "4m 5s".
QString FormatDurationShort(std::int32_t seconds);
// Every unit from the largest non-zero one down to seconds: "2d 3h 4m 5s".
QString FormatDurationFull(std::int32_t seconds);
// All five units, each number right-aligned in two places: " 0w 0d 1h 2m 5s".
QString FormatDurationFixed(std::int32_t seconds);

// The parser's token of one character: digits stay, W D H M S (any case)
// become "!W*" .. "!S*", everything else gives nothing.
QString DurationCharToken(QChar c);

// Seconds from a duration text ("90", "1h30m", "5m 20s", " 0w 0d 1h 2m 5s");
// -3 when the text is not a duration or its value does not fit 32 bits.
std::int32_t ParseDuration(const QString &text);
constexpr std::int32_t DurationInvalid = -3;

// Applies a key filter to the characters typed into an edit (a QLineEdit or
// any widget that inserts the text of its key events). Install it with
// installEventFilter on the edit. A typed character that the filter rejects is
// swallowed; one it replaces (',' -> '.') is inserted as its replacement.
// Keys that are not typed characters (Enter, Tab, Escape, Delete, arrows,
// shortcuts with Ctrl/Alt/Meta) go to the edit unchanged: a window that reacts
// to Enter sees it before any filtering, as its handler tests for it first.
class NumericKeyFilter : public QObject
{
    Q_OBJECT
public:
    enum Kind { Float, Int };
    explicit NumericKeyFilter(Kind kind, QObject *parent = nullptr);

    // The text to insert for the typed text, empty when nothing is inserted.
    static QString filterText(Kind kind, const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Kind m_kind;
    bool m_resending = false;
};
