// A line-preserving INI document.
//
// The settings and program files hold SCPI text in their values (";", ",",
// backslashes, leading blanks), so the value is everything after the first
// "=" of its line, taken as it is. Lines the program does not write (unknown
// keys, comments, blank lines, anything unreadable) stay byte for byte in
// their place and order; a document that is parsed and written again without
// changes gives the same bytes.
//
// Syntax:
//  * A line whose text (blanks and tabs trimmed) begins with "[" and holds a
//    "]" opens a section; its name is the text between them, trimmed.
//  * A line with an "=" whose key (the text before the first "=", trimmed)
//    is not empty is a key line, unless its first non-blank character is ";"
//    or "#" (a comment).
//  * Section and key names compare without regard to ASCII case. The first
//    occurrence of a key wins; several sections of one name read as one.
//  * Lines end with LF; a run of CRs before the LF, or at the end of the
//    last line, is not part of the line (it is kept for untouched lines, and
//    an LF completes it when a line is added after the last one). New lines
//    take the ending of the document's first line (CR LF or LF; a document
//    of one line that ends in CRs counts as CR LF).
//  * Key lines before the first section belong to no section and are kept,
//    never read.
//  * A UTF-8 byte-order mark at the very start is not part of the first
//    line; it is written back in front of the document.
//
// Parsing accepts any bytes and never fails. Values are UTF-8; a value
// written with a line break in it would start a new line of the file, so CR
// and LF in written values become blanks.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class IniDocument
{
public:
    IniDocument();

    // The document of these bytes.
    static IniDocument parse(const QByteArray &bytes);
    // The document as bytes.
    QByteArray toBytes() const;

    // Reads a file. A missing file gives an empty document with exists()
    // false and returns true. A file that exists but cannot be read returns
    // false with the reason in *error (the document is then empty and must
    // not be written over that file).
    bool loadFile(const QString &path, QString *error = nullptr);
    bool exists() const { return m_exists; }

    // Writes the document to the file atomically (a temporary file renamed
    // over the old one). Returns false with the reason in *error.
    bool saveFile(const QString &path, QString *error = nullptr) const;

    // ---- reading ----
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The raw value (everything after the first "="), or nothing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value's bytes as they stand in the file, or nothing.
    std::optional<QByteArray> rawValue(const QString &section, const QString &key) const;
    // Section names in file order (each name once) and the keys of one
    // section in file order (first occurrences).
    QStringList sectionNames() const;
    QStringList keys(const QString &section) const;

    // ---- writing ----
    // Replaces the value of the key's line (the text up to and including the
    // first "=" stays as it was) or adds "key=value" after the last key line
    // of the section; a missing section is added at the end of the document,
    // after a blank line when the document does not end with one. A line
    // whose value already reads as the given one is left byte for byte.
    void setValue(const QString &section, const QString &key, const QString &value);
    // The same for values read without their surrounding blanks (numbers,
    // booleans): the blanks and tabs around the old value stay around the
    // new one.
    void setValueBetweenBlanks(const QString &section, const QString &key, const QString &value);
    // Removes every section of this name with all its lines (blank lines
    // that separate it from a following section stay).
    void eraseSection(const QString &section);

    bool isEmpty() const;

private:
    struct Line {
        QByteArray text;       // without the line end
        QByteArray eol;        // the CRs and the LF that end the line; no LF on the last line without one
        int valueStart = -1;   // offset after the first "=" of a key line, -1 otherwise
    };
    struct Section {
        QString name;     // as written; empty for the lines before the first section
        QString folded;   // the name for comparison
        bool hasHeader = false;
        std::vector<Line> lines;    // the header line first when hasHeader
        QHash<QString, int> keys;   // folded key -> line index (first occurrence)
        int lastKeyLine = -1;       // the line after which new keys go (the header when no key)
    };

    void write(const QString &section, const QString &key, const QString &value, bool keepBlanks);
    QByteArray closedEol(const QByteArray &eol) const;
    static QString fold(const QString &name);
    static QString fold(const QByteArray &name);
    static void indexLine(Section &section, int lineIndex);
    void rebuildSectionIndex();
    const Line *findLine(const QString &section, const QString &key) const;
    QByteArray defaultEol() const;

    std::vector<Section> m_sections;             // the first holds the lines before any section
    QHash<QString, std::vector<int>> m_byName;   // folded section name -> indices into m_sections
    QByteArray m_eol = "\n";
    QByteArray m_bom;   // a leading UTF-8 byte-order mark, or empty
    bool m_exists = false;
};
