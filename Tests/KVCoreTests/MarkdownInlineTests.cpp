#include "MarkdownInline.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The runs in a compact notation: {b}…{/b} strong, {i}…{/i} emphasis,
// {code}…{/code}, {a destination}…{/a}.
QString tagged(const QList<Markdown::InlineRun> &runs)
{
    QString out;
    for (const Markdown::InlineRun &run : runs) {
        QString part = run.text;
        if (run.code)
            part = QStringLiteral("{code}") + part + QStringLiteral("{/code}");
        if (run.emphasis)
            part = QStringLiteral("{i}") + part + QStringLiteral("{/i}");
        if (run.strong)
            part = QStringLiteral("{b}") + part + QStringLiteral("{/b}");
        if (!run.link.isEmpty())
            part = QStringLiteral("{a ") + run.link + u'}' + part + QStringLiteral("{/a}");
        out += part;
    }
    return out;
}

struct InlineCase
{
    const char *name;
    const char *markdown;
    const char *runs;
};

class MarkdownInline : public testing::TestWithParam<InlineCase>
{
};

TEST_P(MarkdownInline, Runs)
{
    EXPECT_EQ(tagged(Markdown::inlineRuns(QString::fromUtf8(GetParam().markdown))), QString::fromUtf8(GetParam().runs));
}

INSTANTIATE_TEST_SUITE_P(
    Markdown, MarkdownInline,
    testing::Values(InlineCase{"Empty", "", ""}, InlineCase{"Plain", "just words", "just words"},
                    InlineCase{"EmphasisAndStrong", "*em* and **strong** and _em_ and __strong__",
                               "{i}em{/i} and {b}strong{/b} and {i}em{/i} and {b}strong{/b}"},
                    InlineCase{"Both", "***both***", "{b}{i}both{/i}{/b}"},
                    InlineCase{"Nested", "*a **b** c*", "{i}a {/i}{b}{i}b{/i}{/b}{i} c{/i}"},
                    InlineCase{"RuleOfThree", "*foo**bar**baz*", "{i}foo{/i}{b}{i}bar{/i}{/b}{i}baz{/i}"},
                    InlineCase{"StrongAroundStrong", "__foo, __bar__, baz__", "{b}foo, bar, baz{/b}"},
                    InlineCase{"IntrawordUnderscore", "snake_case_name", "snake_case_name"},
                    InlineCase{"IntrawordAsterisk", "2*3*4", "2{i}3{/i}4"},
                    InlineCase{"UnbalancedOpener", "*unfinished", "*unfinished"},
                    InlineCase{"UnbalancedCounts", "**bold*", "*{i}bold{/i}"},
                    InlineCase{"CloserAfterSpace", "*foo bar *", "*foo bar *"},
                    InlineCase{"LoneMarks", "** __", "** __"},
                    InlineCase{"CodeSpan", "run `rm *.tmp` *now*", "run {code}rm *.tmp{/code} {i}now{/i}"},
                    InlineCase{"CodeSpanWithBacktick", "``a`b``", "{code}a`b{/code}"},
                    InlineCase{"CodeSpanStripsOneSpace", "`` `x` ``", "{code}`x`{/code}"},
                    InlineCase{"UnclosedCode", "`open", "`open"},
                    InlineCase{"Escapes", "\\*not em\\* \\_ \\` \\\\", "*not em* _ ` \\"},
                    InlineCase{"BackslashBeforeLetter", "C:\\path\\x", "C:\\path\\x"},
                    InlineCase{"HtmlAsTyped", "<b>bold</b> & <img src=x>", "<b>bold</b> & <img src=x>"},
                    InlineCase{"EntityAsTyped", "&amp; &lt;", "&amp; &lt;"},
                    InlineCase{"Link", "see [the site](https://example.com/a?b=1) now",
                               "see {a https://example.com/a?b=1}the site{/a} now"},
                    InlineCase{"LinkWithTitleAndAngles", "[x](<https://e.com/a b> \"T\")",
                               "{a https://e.com/a b}x{/a}"},
                    InlineCase{"LinkWithParentheses", "[w](https://e.org/A_(b))", "{a https://e.org/A_(b)}w{/a}"},
                    InlineCase{"StyledLinkText", "[**big** deal](https://x.y)",
                               "{a https://x.y}{b}big{/b}{/a}{a https://x.y} deal{/a}"},
                    InlineCase{"LinkInStrong", "**[in](https://x.y)**", "{a https://x.y}{b}in{/b}{/a}"},
                    InlineCase{"NoLinkInLink", "[a [b](u1)](u2)", "[a {a u1}b{/a}](u2)"},
                    InlineCase{"ImageAsLink", "![chart](https://x.y/c.png)", "{a https://x.y/c.png}chart{/a}"},
                    InlineCase{"BracketsWithoutDestination", "[not a link] (x) [y]", "[not a link] (x) [y]"},
                    InlineCase{"UnclosedDestination", "[a](https://x", "[a](https://x"},
                    InlineCase{"Autolinks", "<https://a.b/c> or <me@example.com>",
                               "{a https://a.b/c}https://a.b/c{/a} or {a mailto:me@example.com}me@example.com{/a}"},
                    InlineCase{"NotAnAutolink", "<not a link> <a:b> <@x>", "<not a link> <a:b> <@x>"},
                    InlineCase{"LineBreaksKept", "one\ntwo  \nthree\\\nfour", "one\ntwo  \nthree\nfour"},
                    InlineCase{"EmphasisAcrossLines", "*a\nb*", "{i}a\nb{/i}"}),
    [](const testing::TestParamInfo<InlineCase> &info) { return std::string(info.param.name); });

TEST(MarkdownInline, OnlyWebAndMailLinksOpen)
{
    for (const char *link : {"https://example.com", "http://example.com/a", "HTTPS://EXAMPLE.COM", "mailto:a@b.c"})
        EXPECT_TRUE(Markdown::isOpenableLink(QString::fromUtf8(link))) << link;
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.com", "http://",
                             "mailto:", "/relative", "", "data:text/html,x", "a:"})
        EXPECT_FALSE(Markdown::isOpenableLink(QString::fromUtf8(link))) << link;
}

} // namespace
