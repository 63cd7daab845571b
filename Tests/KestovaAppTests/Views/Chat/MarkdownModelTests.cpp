#include "Views/Chat/MarkdownModel.h"

#include "QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

MarkdownBlock table(const QStringList &header, const QList<QStringList> &rows = {})
{
    return {.kind = MarkdownBlock::Kind::Table, .header = header, .rows = rows};
}

// What a rich text shows, as the view's text item lays it out.
QString shown(const QString &richText)
{
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

TEST(MarkdownModel, InlineMarkdownBecomesEscapedRichText)
{
    MarkdownModel model;
    const QString html =
        model.richText(u("<b>not bold</b> & *so*  \"spaced\"\nnext `<i>` **[site](https://e.com/?a=1&b=2)**"));
    EXPECT_EQ(shown(html), u("<b>not bold</b> & so  \"spaced\"\nnext <i> site"));
    EXPECT_TRUE(html.contains(u("&lt;b&gt;not bold&lt;/b&gt; &amp; <i>so</i>")));
    EXPECT_TRUE(html.contains(u("<a href=\"https://e.com/?a=1&amp;b=2\"")));
    // Links that may not open are text only.
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "x"}) {
        const QString text = model.richText(u("[click](") + u(link) + u(")"));
        EXPECT_FALSE(text.contains(u("<a "))) << link;
        EXPECT_EQ(shown(text), u("click"));
    }
    EXPECT_EQ(shown(model.richText(u("<img src=\"https://e.com/x.png\">"))), u("<img src=\"https://e.com/x.png\">"));
}

TEST(MarkdownModel, OneRowPerBlock)
{
    MarkdownModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setText(u("## *Big* idea\n#### *note* <b>\nText\n5. five\n6. six\n7. seven\n- a\n```\n  *raw*\n```\n---"));
    ASSERT_EQ(model.rowCount(), 7);
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    const QStringList kinds{u("heading"), u("heading"), u("paragraph"), u("numbered"),
                            u("bullets"), u("code"),    u("rule")};
    for (int row = 0; row < kinds.size(); ++row)
        EXPECT_EQ(at(row, MarkdownModel::KindRole).toString(), kinds.at(row));
    EXPECT_TRUE(at(0, MarkdownModel::RichTextRole).toString().contains(u("<i>Big</i>")));
    EXPECT_EQ(at(1, MarkdownModel::LevelRole).toInt(), 4);
    EXPECT_EQ(shown(at(1, MarkdownModel::RichTextRole).toString()), u("*NOTE* <B>")); // as typed, upper-cased
    EXPECT_EQ(at(3, MarkdownModel::MarkersRole).toStringList(), (QStringList{u("1."), u("2."), u("3.")}));
    EXPECT_EQ(at(4, MarkdownModel::MarkersRole).toStringList(), QStringList{u("\u2022")});
    EXPECT_EQ(shown(at(3, MarkdownModel::ItemsRole).toStringList().at(2)), u("seven"));
    EXPECT_EQ(at(5, MarkdownModel::PlainTextRole).toString(), u("  *raw*"));

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setText(QString());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(reset.size(), 1);
}

// A grid for at most three columns from 520 wide; cards otherwise, also
// while the view has not measured itself. Only the width's crossing
// changes a table.
TEST(MarkdownModel, TableFormFollowsTheWidth)
{
    const QList<QStringList> rows{{u("a"), u("b"), u("c")}};
    EXPECT_TRUE(MarkdownModel::showsGrid(table({u("1"), u("2"), u("3")}, rows), 520));
    EXPECT_FALSE(MarkdownModel::showsGrid(table({u("1"), u("2"), u("3")}, rows), 519));
    EXPECT_FALSE(MarkdownModel::showsGrid(table({u("1"), u("2"), u("3")}, rows), 0));
    EXPECT_FALSE(MarkdownModel::showsGrid(table({u("1"), u("2"), u("3"), u("4")}), 2000));

    MarkdownModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setText(u("Intro\n\n| A | B | C |\n|---|---|---|\n| 1 | 2 | 3 |"));
    const QModelIndex grid = model.index(1);
    EXPECT_EQ(model.data(grid, MarkdownModel::TableFormRole), u("cards"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setWidth(600);
    EXPECT_EQ(model.data(grid, MarkdownModel::TableFormRole), u("grid"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), grid);
    model.setWidth(700);
    EXPECT_EQ(changed.size(), 1);
    model.setWidth(519);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(model.data(grid, MarkdownModel::HeaderRole).toStringList(), (QStringList{u("A"), u("B"), u("C")}));
}

TEST(MarkdownModel, GridColumnWidths)
{
    // The longest cell of each column, header included, markup counted.
    const MarkdownBlock lengths = table({u(""), u("a"), u("ab"), u("abc"), u("abcd"), u("abcde"), u("abcdef"), u("x")},
                                        {{u(""), u(""), u(""), u(""), u(""), u(""), u("é"), u("**bold**")}});
    const QList<MarkdownModel::Column> columns = MarkdownModel::columns(lengths);
    const QList<qreal> widths{28, 28, 28, 37, 46, 55, 64};
    for (int i = 0; i < widths.size(); ++i)
        EXPECT_EQ(columns.at(i), (MarkdownModel::Column{.flexible = false, .width = widths.at(i)})) << i;
    EXPECT_EQ(columns.at(7), (MarkdownModel::Column{.flexible = true, .width = 60}));
    EXPECT_EQ(MarkdownModel::columns(table({u("abc\u0301def")})).constFirst().width, 64); // characters, not code units
}

TEST(MarkdownModel, CardsOfTheStackedForm)
{
    using Card = MarkdownModel::Card;
    const MarkdownBlock people = table(
        {u("Name"), u("Role"), u("Team"), u("Note")},
        {{u("Ann"), u("Lead"), u("Core"), u("")}, {u(""), u(""), u(""), u("*new*")}, {u("Bo"), u(""), u(""), u("")}});
    EXPECT_EQ(MarkdownModel::cards(people),
              (QList<Card>{Card{u("Ann \u00B7 Lead"), {{u("TEAM"), u("Core")}}},
                           Card{QString(), {{u("NOTE"), u("*new*")}}}, Card{u("Bo"), {}}}));
    EXPECT_TRUE(MarkdownModel::cards(table({u("A"), u("B")})).isEmpty()); // no rows, no cards
}

} // namespace
