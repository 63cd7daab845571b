#include "Markdown.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const MarkdownBlock &block, std::ostream *os)
{
    static const char *const kinds[] = {"heading", "paragraph", "bullets", "numbered", "table", "code", "rule"};
    *os << kinds[int(block.kind)] << '(';
    if (block.kind == MarkdownBlock::Kind::Heading)
        *os << block.level << ", ";
    *os << '"' << block.text.toStdString() << "\" [" << block.items.join(u'|').toStdString() << "] ["
        << block.header.join(u'|').toStdString() << ']';
    for (const QStringList &row : block.rows)
        *os << " [" << row.join(u'|').toStdString() << ']';
    *os << ')';
}

namespace {

using Kind = MarkdownBlock::Kind;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

MarkdownBlock H(int level, const char *text)
{
    return {.kind = Kind::Heading, .level = level, .text = u(text)};
}
MarkdownBlock P(const char *text)
{
    return {.kind = Kind::Paragraph, .text = u(text)};
}
MarkdownBlock B(const QStringList &items)
{
    return {.kind = Kind::Bullets, .items = items};
}
MarkdownBlock N(const QStringList &items)
{
    return {.kind = Kind::Numbered, .items = items};
}
MarkdownBlock T(const QStringList &header, const QList<QStringList> &rows)
{
    return {.kind = Kind::Table, .header = header, .rows = rows};
}
MarkdownBlock C(const char *text)
{
    return {.kind = Kind::Code, .text = u(text)};
}
MarkdownBlock R()
{
    return {.kind = Kind::Rule};
}

struct ParseCase
{
    const char *name;
    const char *text;
    QList<MarkdownBlock> blocks;
};

class MarkdownParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(MarkdownParse, Blocks)
{
    EXPECT_EQ(Markdown::parse(u(GetParam().text)), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Markdown, MarkdownParse,
    testing::Values(
        ParseCase{"Empty", "", {}}, ParseCase{"BlankLines", "\n \n\t\n\u00A0", {}},
        ParseCase{"LinesOfOneParagraph", "first\nsecond", {P("first\nsecond")}},
        ParseCase{"BlankLineSplitsParagraphs", "first\n\nsecond", {P("first"), P("second")}},
        ParseCase{"IndentedParagraphLine", "first\n   second", {P("first\nsecond")}},
        ParseCase{"HashAgainstWord", "#word", {P("#word")}},
        ParseCase{"SevenHashes", "####### seven", {P("####### seven")}}, ParseCase{"LoneHash", "#", {P("#")}},
        ParseCase{"TabAfterHash", "#\tword", {P("#\tword")}},
        ParseCase{"ClosingHashes", "### word ###", {H(3, "word")}}, ParseCase{"WordEndingInHash", "# C#", {H(1, "C")}},
        ParseCase{"HashesThenBlank", "## ", {P("##")}},
        ParseCase{"IndentedHeadingEndsParagraph", "text\n  ## Next  ", {P("text"), H(2, "Next")}},
        ParseCase{"Rules", "---\n***\n___\n- - -\n* * *", {R(), R(), R(), R(), R()}},
        ParseCase{"TwoHyphens", "--", {P("--")}}, ParseCase{"WordInTripleAsterisks", "***word***", {P("***word***")}},
        ParseCase{"FourBulletMarkers", "- a\n* b\n\u2022 c\n+ d", {B({u("a"), u("b"), u("c"), u("d")})}},
        ParseCase{"NumberedThenBullet", "1. one\n- two", {N({u("one")}), B({u("two")})}},
        ParseCase{"ParenthesisNumber", "1) one\n2) two", {N({u("one"), u("two")})}},
        ParseCase{"SourceNumbersNotKept", "5. five\n6. six", {N({u("five"), u("six")})}},
        ParseCase{"ArabicIndicDigit", "\u0663. three", {N({u("three")})}},
        ParseCase{"FourDigits", "1234. year", {P("1234. year")}},
        ParseCase{"DecimalNumber", "1.5 apples", {P("1.5 apples")}}, ParseCase{"NumberWithoutText", "1.", {P("1.")}},
        ParseCase{"ContinuationLine", "- item\n  more words\n\tand more", {B({u("item more words and more")})}},
        ParseCase{"UnindentedLineEndsList", "- item\nafter", {B({u("item")}), P("after")}},
        ParseCase{"IndentedMarkerIsAnItem", "- a\n  - b", {B({u("a"), u("b")})}},
        ParseCase{"BlankLineSplitsLists", "- a\n\n- b", {B({u("a")}), B({u("b")})}},
        ParseCase{"ParagraphThenItem", "Intro\n- a", {P("Intro"), B({u("a")})}},
        ParseCase{"RowsPaddedAndCut",
                  "| h1 | h2 |\n|---|---|\n| x |\n| a | b | c |",
                  {T({u("h1"), u("h2")}, {{u("x"), QString()}, {u("a"), u("b")}})}},
        ParseCase{"HeaderAndSeparatorOnly", "| h1 | h2 |\n|:--|--:|", {T({u("h1"), u("h2")}, {})}},
        ParseCase{"LaterSeparatorIsARow", "| h |\n|---|\n|---|", {T({u("h")}, {{u("---")}})}},
        ParseCase{"HeaderAlone", "| h1 | h2 |", {C("| h1 | h2 |")}},
        ParseCase{"SecondLineNotSeparator", "| a |\n  | b |", {C("| a |\n| b |")}},
        ParseCase{"EmptySeparatorCell", "| a | b |\n| --- | |", {C("| a | b |\n| --- | |")}},
        ParseCase{"SeparatorWithOtherText", "| a |\n| -x- |", {C("| a |\n| -x- |")}},
        ParseCase{"ParagraphTableParagraph",
                  "Before\n| a |\n|---|\n| 1 |\nAfter",
                  {P("Before"), T({u("a")}, {{u("1")}}), P("After")}},
        ParseCase{"FenceKeepsIndentationAndMarkup",
                  "```swift\n    let x = 1\n# not a heading\n```",
                  {C("    let x = 1\n# not a heading")}},
        ParseCase{"IndentedFenceCloses", "```\ncode\n   ```\nafter", {C("code"), P("after")}},
        ParseCase{"UnclosedFenceRunsToTheEnd", "text\n```\n- a\n\n| b |", {P("text"), C("- a\n\n| b |")}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(Markdown, LineRules)
{
    using Heading = std::optional<std::pair<int, QString>>;
    EXPECT_EQ(Markdown::heading(u("###### six")), Heading(std::pair(6, u("six"))));
    EXPECT_EQ(Markdown::heading(u("# a # b ##")), Heading(std::pair(1, u("a # b"))));
    EXPECT_EQ(Markdown::heading(u("# ##")), Heading(std::pair(1, QString())));
    EXPECT_EQ(Markdown::heading(u("#\u00A0nbsp")), std::nullopt); // one space exactly

    const struct
    {
        const char *line;
        bool numbered;
        std::optional<QString> item;
    } items[] = {
        {"- a", false, u("a")},
        {"-a", false, std::nullopt},
        {"- \u2003", false, std::nullopt}, // an em space is white space: empty item
        {"\u00BD. half", true, u("half")}, // a fraction has a numeric type
        {"12) twelve", true, u("twelve")},
        {"\u0661\u0662\u0663\u0664. four", true, std::nullopt},
        {"1.\titem", true, std::nullopt},
        {"a. letter", true, std::nullopt},
        {"1. ", true, std::nullopt},
    };
    for (const auto &c : items)
        EXPECT_EQ(Markdown::listItem(u(c.line), c.numbered), c.item) << c.line;

    for (const char *rule : {"---", "* * *", "_ _ _ _"})
        EXPECT_TRUE(Markdown::isRule(u(rule))) << rule;
    for (const char *other : {"--", "-*-", "-\t-\t-", "a---"})
        EXPECT_FALSE(Markdown::isRule(u(other))) << other;
}

// Pipe rows as the tables and the shortlist reader split them.
TEST(Markdown, SplitRow)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"| A | title | 1:15 |", {u("A"), u("title"), u("1:15")}},
        {"  A|b  ", {u("A"), u("b")}},
        {"| a \\| b | c |", {u("a | b"), u("c")}},
        {"| a | b \\|", {u("a"), u("b |")}},
        {"| a\\b | c\\d", {u("a\\b"), u("c\\d")}},
        {"a \\\\| b", {u("a \\\\"), u("b")}}, // the first backslash takes the second, not the pipe
        {"| a | b\\", {u("a"), u("b")}},      // a lone backslash at the end is dropped
        {"\u00A0a\u2003|\tb\u3000", {u("a"), u("b")}},
        {"||", {QString()}},
        {"|", {QString()}},
        {"", {QString()}},
    };
    for (const auto &[row, cells] : cases)
        EXPECT_EQ(Markdown::splitRow(u(row)), cells) << row;
}

} // namespace
