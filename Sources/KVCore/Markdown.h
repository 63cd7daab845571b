#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One block of a Markdown text as the chat views draw it. Only the fields of
// its kind are set; two blocks are equal when kind and those fields are.
struct MarkdownBlock
{
    enum class Kind { Heading, Paragraph, Bullets, Numbered, Table, Code, Rule };

    Kind kind = Kind::Paragraph;
    int level = 0;             // Heading: 1 to 6
    QString text{};            // Heading (markers removed), Paragraph, Code
    QStringList items{};       // Bullets and Numbered (the source's numbers are not kept)
    QStringList header{};      // Table
    QList<QStringList> rows{}; // Table: each exactly as many cells as the header

    bool operator==(const MarkdownBlock &) const = default;
};

// The small block grammar of the assistant's texts: ATX headings,
// paragraphs, bullet and numbered lists (no nesting), pipe tables, fenced
// code and rules; no block quotes, indented code, setext headings or HTML.
// Pure functions of their arguments; any thread.
//
// "White space" is the tab and the Unicode space separators (Zs); line
// feeds, carriage returns and other line breaks are not, unless a rule says
// "and line breaks".
namespace Markdown {

bool isWhiteSpace(QChar c);
// `text` without white space at either end.
QString trimmed(const QString &text);

// The blocks of a whole text, in order. Never fails: a malformed table is a
// code block of its lines, an unclosed fence runs to the end, blank lines
// are dropped.
QList<MarkdownBlock> parse(const QString &text);

// Of a trimmed line: one to six "#" and one space, then the text trimmed,
// trailing "#" dropped and trimmed again (it may end up empty).
std::optional<std::pair<int, QString>> heading(const QString &line);

// Of a trimmed line: the item's text after a bullet ("- ", "* ", "• ",
// "+ ") or, with `numbered`, after one to three numeric characters (of any
// script), "." or ")" and one space. None for an empty item.
std::optional<QString> listItem(const QString &line, bool numbered);

// Of a trimmed line: at least three of one of "-", "*" or "_" once the
// spaces (U+0020 only) are removed.
bool isRule(const QString &line);

// The cells of one pipe-table row: the text trimmed, one leading "|" and
// one trailing "|" (unless "\|") dropped, the rest cut at every "|" that no
// backslash escapes. "\|" is a "|" inside its cell, a backslash before any
// other character stays with it, a lone backslash at the end is dropped;
// each cell is trimmed. Always at least one cell.
QStringList splitRow(const QString &row);

} // namespace Markdown
