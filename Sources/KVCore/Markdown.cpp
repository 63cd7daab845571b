#include "Markdown.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace Markdown {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// `text` without white space and line breaks at either end.
QString trimmedWithLines(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return isWhiteSpace(c) || isLineBreak(c); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A grapheme counts as a digit of a list number when its first code point
// has any numeric type: ASCII digits, the digits of other scripts,
// fractions, numerals.
bool isNumeric(const QString &grapheme)
{
    const char32_t first = grapheme.isEmpty() ? 0 : grapheme.toUcs4().value(0);
    return u_getIntPropertyValue(UChar32(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<QString> numberedItem(const QString &line)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype start = 0;
    int digits = 0;
    for (;;) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return std::nullopt;
        const QString grapheme = line.mid(start, next - start);
        if (!isNumeric(grapheme)) {
            if (digits == 0 || (grapheme != u"." && grapheme != u")"))
                return std::nullopt;
            start = next;
            break;
        }
        if (++digits > 3)
            return std::nullopt;
        start = next;
    }
    if (start >= line.size() || line.at(start) != u' ')
        return std::nullopt;
    const QString item = trimmed(line.mid(start + 1));
    return item.isEmpty() ? std::nullopt : std::optional(item);
}

// The second line of a table: every cell, colons removed, is hyphens only.
bool isSeparator(const QString &line)
{
    const QStringList cells = splitRow(line);
    if (cells.isEmpty())
        return false;
    for (QString cell : cells) {
        cell.remove(u':');
        if (cell.isEmpty() || cell.count(u'-') != cell.size())
            return false;
    }
    return true;
}

// The walk over the lines: what is pending and the blocks so far.
class Parser
{
public:
    void line(const QString &raw)
    {
        const QString line = trimmed(raw);
        if (m_code) {
            if (line.startsWith(fence)) {
                m_blocks.append({.kind = MarkdownBlock::Kind::Code, .text = m_code->join(u'\n')});
                m_code.reset();
            } else {
                m_code->append(raw);
            }
            return;
        }
        if (line.startsWith(fence)) {
            flushAll();
            m_code = QStringList();
            return;
        }
        if (line.isEmpty()) {
            flushAll();
            return;
        }
        if (line.startsWith(u'|')) {
            flushParagraph();
            flushList();
            m_table.append(line);
            return;
        }
        flushTable();
        if (const auto found = heading(line)) {
            flushAll();
            m_blocks.append({.kind = MarkdownBlock::Kind::Heading, .level = found->first, .text = found->second});
        } else if (isRule(line)) {
            flushAll();
            m_blocks.append({.kind = MarkdownBlock::Kind::Rule});
        } else if (const auto bullet = listItem(line, false)) {
            addItem(*bullet, false);
        } else if (const auto numbered = listItem(line, true)) {
            addItem(*numbered, true);
        } else if (!m_items.isEmpty() && (raw.startsWith(QStringLiteral("  ")) || raw.startsWith(u'\t'))) {
            m_items.last() += u' ' + line;
        } else {
            flushList();
            m_paragraph.append(line);
        }
    }

    QList<MarkdownBlock> finish()
    {
        if (m_code)
            m_blocks.append({.kind = MarkdownBlock::Kind::Code, .text = m_code->join(u'\n')});
        m_code.reset();
        flushAll();
        return std::move(m_blocks);
    }

private:
    static constexpr QStringView fence = u"```";

    void addItem(const QString &item, bool numbered)
    {
        flushParagraph();
        if (m_numbered != numbered)
            flushList();
        m_numbered = numbered;
        m_items.append(item);
    }

    void flushAll()
    {
        flushParagraph();
        flushList();
        flushTable();
    }

    void flushParagraph()
    {
        const QString text = trimmedWithLines(m_paragraph.join(u'\n'));
        if (!text.isEmpty())
            m_blocks.append({.kind = MarkdownBlock::Kind::Paragraph, .text = text});
        m_paragraph.clear();
    }

    void flushList()
    {
        if (m_items.isEmpty())
            return;
        m_blocks.append(
            {.kind = m_numbered ? MarkdownBlock::Kind::Numbered : MarkdownBlock::Kind::Bullets, .items = m_items});
        m_items.clear();
    }

    void flushTable()
    {
        if (m_table.isEmpty())
            return;
        if (m_table.size() < 2 || !isSeparator(m_table.at(1))) {
            // Shown verbatim, so that nothing the assistant wrote is lost.
            m_blocks.append({.kind = MarkdownBlock::Kind::Code, .text = m_table.join(u'\n')});
            m_table.clear();
            return;
        }
        MarkdownBlock table{.kind = MarkdownBlock::Kind::Table, .header = splitRow(m_table.constFirst())};
        for (qsizetype i = 2; i < m_table.size(); ++i) {
            QStringList cells = splitRow(m_table.at(i));
            cells.resize(table.header.size());
            table.rows.append(cells);
        }
        m_blocks.append(std::move(table));
        m_table.clear();
    }

    QList<MarkdownBlock> m_blocks;
    QStringList m_paragraph;
    QStringList m_items;
    bool m_numbered = false;
    QStringList m_table;
    std::optional<QStringList> m_code;
};

} // namespace

bool isWhiteSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QList<MarkdownBlock> parse(const QString &text)
{
    Parser parser;
    for (const QString &line : text.split(u'\n'))
        parser.line(line);
    return parser.finish();
}

std::optional<std::pair<int, QString>> heading(const QString &line)
{
    int hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line.at(hashes) != u' ')
        return std::nullopt;
    QString text = trimmed(line.mid(hashes));
    while (text.endsWith(u'#'))
        text.chop(1);
    return std::pair(hashes, trimmed(text));
}

std::optional<QString> listItem(const QString &line, bool numbered)
{
    if (numbered)
        return numberedItem(line);
    for (const QStringView marker : {u"- ", u"* ", u"\u2022 ", u"+ "}) {
        if (line.startsWith(marker)) {
            const QString item = trimmed(line.mid(marker.size()));
            return item.isEmpty() ? std::nullopt : std::optional(item);
        }
    }
    return std::nullopt;
}

bool isRule(const QString &line)
{
    QString marks = line;
    marks.remove(u' ');
    if (marks.size() < 3)
        return false;
    const QChar mark = marks.at(0);
    return (mark == u'-' || mark == u'*' || mark == u'_') && marks.count(mark) == marks.size();
}

QStringList splitRow(const QString &row)
{
    QString text = trimmed(row);
    if (text.startsWith(u'|'))
        text.remove(0, 1);
    if (text.endsWith(u'|') && !text.endsWith(QStringLiteral("\\|")))
        text.chop(1);

    QStringList cells;
    QString cell;
    bool escaped = false;
    for (const QChar c : std::as_const(text)) {
        if (escaped) {
            if (c != u'|')
                cell += u'\\';
            cell += c;
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (c == u'|') {
            cells << trimmed(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << trimmed(cell);
    return cells;
}

} // namespace Markdown
