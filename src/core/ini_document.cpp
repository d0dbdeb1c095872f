#include "core/ini_document.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text without leading and trailing blanks and tabs (a stray CR or other
// control character stays part of the text).
QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isEmptyLine(const QByteArray &text)
{
    for (char c : text) {
        if (!isBlank(c) && c != '\r')
            return false;
    }
    return true;
}

// Section name of a header line, or nothing.
std::optional<QByteArray> headerName(const QByteArray &text)
{
    const QByteArray t = trimBlanks(text);
    if (t.isEmpty() || t.at(0) != '[')
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimBlanks(t.mid(1, close - 1));
}

// Offset after the first "=" of a key line, -1 for any other line.
int keyValueStart(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    if (i < text.size() && (text.at(i) == ';' || text.at(i) == '#' || text.at(i) == '['))
        return -1;
    const qsizetype eq = text.indexOf('=');
    if (eq < 0 || trimBlanks(text.left(eq)).isEmpty())
        return -1;
    return static_cast<int>(eq + 1);
}

QByteArray cleanValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    for (char &c : bytes) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return bytes;
}

QByteArray cleanName(const QString &name)
{
    // Names are the program's own; a line break or "=" in one would break
    // the line, so they are replaced as well.
    QByteArray bytes = name.toUtf8();
    for (char &c : bytes) {
        if (c == '\r' || c == '\n' || c == '=' || c == ']')
            c = '_';
    }
    return bytes;
}

}   // namespace

IniDocument::IniDocument()
{
    m_sections.emplace_back();   // lines before the first section
}

QString IniDocument::fold(const QString &name)
{
    QString out = name.trimmed();
    for (QChar &c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

QString IniDocument::fold(const QByteArray &name)
{
    return fold(QString::fromUtf8(trimBlanks(name)));
}

void IniDocument::indexLine(Section &section, int lineIndex)
{
    const Line &line = section.lines[static_cast<size_t>(lineIndex)];
    if (line.valueStart < 0)
        return;
    const QString key = fold(line.text.left(line.valueStart - 1));
    if (!section.keys.contains(key))
        section.keys.insert(key, lineIndex);
    section.lastKeyLine = lineIndex;
}

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument doc;
    bool eolSeen = false;
    qsizetype pos = 0;
    // Editors on some systems start a UTF-8 file with a byte-order mark; left
    // in the first line it would hide that line's section header.
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.startsWith(bom)) {
        doc.m_bom = bom;
        pos = bom.size();
    }
    while (pos < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        // A run of CRs before the LF, or at the very end, ends the line: a
        // stray CR is never part of a value, so a value reads the same
        // whether or not a line follows it.
        qsizetype textEnd = end;
        while (textEnd > pos && bytes.at(textEnd - 1) == '\r')
            --textEnd;
        line.text = bytes.mid(pos, textEnd - pos);
        line.eol = bytes.mid(textEnd, nl < 0 ? end - textEnd : end + 1 - textEnd);
        if (nl < 0) {
            pos = bytes.size();
        } else {
            if (!eolSeen) {
                doc.m_eol = end > pos && bytes.at(end - 1) == '\r' ? QByteArrayLiteral("\r\n")
                                                                   : QByteArrayLiteral("\n");
                eolSeen = true;
            }
            pos = nl + 1;
        }
        if (const auto name = headerName(line.text)) {
            Section section;
            section.name = QString::fromUtf8(*name);
            section.folded = fold(section.name);
            section.hasHeader = true;
            section.lastKeyLine = 0;
            section.lines.push_back(std::move(line));
            doc.m_sections.push_back(std::move(section));
            continue;
        }
        line.valueStart = keyValueStart(line.text);
        Section &current = doc.m_sections.back();
        current.lines.push_back(std::move(line));
        if (current.hasHeader)
            indexLine(current, static_cast<int>(current.lines.size() - 1));
    }
    // A document of one line that ends in CRs takes CR LF for new lines, as
    // its own line gets when a line follows it.
    if (!eolSeen && pos > 0 && bytes.endsWith('\r'))
        doc.m_eol = QByteArrayLiteral("\r\n");
    doc.rebuildSectionIndex();
    return doc;
}

QByteArray IniDocument::defaultEol() const
{
    return m_eol;
}

QByteArray IniDocument::toBytes() const
{
    // The last line of the document keeps a missing line end; any other line
    // without one (a former last line that now has lines after it) gets the
    // document's line end.
    const Line *last = nullptr;
    for (const Section &s : m_sections) {
        if (!s.lines.empty())
            last = &s.lines.back();
    }
    QByteArray out = m_bom;
    for (const Section &s : m_sections) {
        for (const Line &line : s.lines)
            out += line.text + (&line == last ? line.eol : closedEol(line.eol));
    }
    return out;
}

QByteArray IniDocument::closedEol(const QByteArray &eol) const
{
    if (eol.endsWith('\n'))
        return eol;
    // The CRs that ended the file stay and an LF completes them.
    return eol.isEmpty() ? m_eol : eol + '\n';
}

bool IniDocument::loadFile(const QString &path, QString *error)
{
    *this = IniDocument();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    m_exists = true;
    if (info.isDir()) {
        if (error)
            *error = QStringLiteral("Is a directory");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *this = parse(bytes);
    m_exists = true;
    return true;
}

bool IniDocument::saveFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = toBytes();
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void IniDocument::rebuildSectionIndex()
{
    m_byName.clear();
    if (m_sections.empty())
        m_sections.emplace_back();
    for (size_t i = 1; i < m_sections.size(); ++i)
        m_byName[m_sections[i].folded].push_back(static_cast<int>(i));
}

bool IniDocument::hasSection(const QString &section) const
{
    return m_byName.contains(fold(section));
}

const IniDocument::Line *IniDocument::findLine(const QString &section, const QString &key) const
{
    const auto it = m_byName.constFind(fold(section));
    if (it == m_byName.constEnd())
        return nullptr;
    const QString k = fold(key);
    for (int index : *it) {
        const Section &s = m_sections[static_cast<size_t>(index)];
        const auto line = s.keys.constFind(k);
        if (line != s.keys.constEnd())
            return &s.lines[static_cast<size_t>(*line)];
    }
    return nullptr;
}

bool IniDocument::hasKey(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const Line *line = findLine(section, key);
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(line->text.mid(line->valueStart));
}

std::optional<QByteArray> IniDocument::rawValue(const QString &section, const QString &key) const
{
    const Line *line = findLine(section, key);
    if (!line)
        return std::nullopt;
    return line->text.mid(line->valueStart);
}

QString IniDocument::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto v = value(section, key);
    return v ? *v : defaultValue;
}

QStringList IniDocument::sectionNames() const
{
    QStringList out;
    QHash<QString, bool> seen;
    for (size_t i = 1; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        if (!seen.contains(s.folded)) {
            seen.insert(s.folded, true);
            out << s.name;
        }
    }
    return out;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList out;
    const auto it = m_byName.constFind(fold(section));
    if (it == m_byName.constEnd())
        return out;
    QHash<QString, bool> seen;
    for (int index : *it) {
        const Section &s = m_sections[static_cast<size_t>(index)];
        for (const Line &line : s.lines) {
            if (line.valueStart < 0)
                continue;
            const QByteArray raw = trimBlanks(line.text.left(line.valueStart - 1));
            const QString k = fold(raw);
            if (!seen.contains(k)) {
                seen.insert(k, true);
                out << QString::fromUtf8(raw);
            }
        }
    }
    return out;
}

bool IniDocument::isEmpty() const
{
    for (const Section &s : m_sections) {
        if (!s.lines.empty())
            return false;
    }
    return true;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    write(section, key, value, false);
}

void IniDocument::setValueBetweenBlanks(const QString &section, const QString &key, const QString &value)
{
    write(section, key, value, true);
}

void IniDocument::write(const QString &section, const QString &key, const QString &value, bool keepBlanks)
{
    const QByteArray bytes = cleanValue(value);
    const QString folded = fold(section);
    const QString k = fold(key);
    auto it = m_byName.find(folded);
    if (it != m_byName.end()) {
        for (int index : *it) {
            Section &s = m_sections[static_cast<size_t>(index)];
            const auto line = s.keys.constFind(k);
            if (line != s.keys.constEnd()) {
                Line &l = s.lines[static_cast<size_t>(*line)];
                const QByteArray old = l.text.mid(l.valueStart);
                // A value that reads as the one to write stays byte for
                // byte (bytes that are not UTF-8 included).
                if (QString::fromUtf8(old) == value)
                    return;
                QByteArray lead, trail;
                if (keepBlanks) {
                    qsizetype b = 0;
                    while (b < old.size() && isBlank(old.at(b)))
                        ++b;
                    qsizetype e = old.size();
                    while (e > b && isBlank(old.at(e - 1)))
                        --e;
                    lead = old.left(b);
                    trail = old.mid(e);
                }
                l.text = l.text.left(l.valueStart) + lead + bytes + trail;
                return;
            }
        }
    }
    if (it == m_byName.end()) {
        // A new section at the end, after a blank line.
        const Line *last = nullptr;
        Section *lastSection = nullptr;
        for (Section &s : m_sections) {
            if (!s.lines.empty()) {
                last = &s.lines.back();
                lastSection = &s;
            }
        }
        if (last && !isEmptyLine(last->text))
            lastSection->lines.push_back(Line{QByteArray(), m_eol, -1});
        Section s;
        const QByteArray name = cleanName(section.trimmed());
        s.name = QString::fromUtf8(name);
        s.folded = folded;
        s.hasHeader = true;
        s.lastKeyLine = 0;
        s.lines.push_back(Line{'[' + name + ']', m_eol, -1});
        m_sections.push_back(std::move(s));
        rebuildSectionIndex();
        it = m_byName.find(folded);
    }
    Section &target = m_sections[static_cast<size_t>(it->back())];
    const QByteArray keyBytes = cleanName(key.trimmed());
    Line line{keyBytes + '=' + bytes, m_eol, static_cast<int>(keyBytes.size() + 1)};
    const int at = target.lastKeyLine + 1;
    // A section whose last line has no line end (the end of the file) gets
    // one before a line goes behind it.
    if (at > 0 && static_cast<size_t>(at) == target.lines.size())
        target.lines.back().eol = closedEol(target.lines.back().eol);
    target.lines.insert(target.lines.begin() + at, std::move(line));
    indexLine(target, at);
}

void IniDocument::eraseSection(const QString &section)
{
    const auto it = m_byName.constFind(fold(section));
    if (it == m_byName.constEnd())
        return;
    const std::vector<int> indices = *it;
    for (auto r = indices.rbegin(); r != indices.rend(); ++r) {
        const size_t index = static_cast<size_t>(*r);
        Section &s = m_sections[index];
        if (index + 1 < m_sections.size()) {
            // Keep the blank lines that separated it from the next section,
            // unless the section before already ends with one.
            std::vector<Line> trailing;
            while (s.lines.size() > 1 && isEmptyLine(s.lines.back().text)) {
                trailing.insert(trailing.begin(), std::move(s.lines.back()));
                s.lines.pop_back();
            }
            Section &before = m_sections[index - 1];
            const bool beforeEndsBlank = !before.lines.empty() && isEmptyLine(before.lines.back().text);
            if (!beforeEndsBlank && !before.lines.empty()) {
                for (Line &l : trailing)
                    before.lines.push_back(std::move(l));
            }
        }
        m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(index));
    }
    rebuildSectionIndex();
}
