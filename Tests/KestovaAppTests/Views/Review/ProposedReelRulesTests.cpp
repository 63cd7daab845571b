#include "Views/Review/ProposedReelRules.h"

#include <gtest/gtest.h>

namespace {

using namespace ProposedReelRules;

Shortlist::Clip clip(const QString &id, std::optional<bool> recommended = std::nullopt)
{
    Shortlist::Clip c;
    c.id = id;
    c.title = QStringLiteral("Title ") + id;
    c.recommended = recommended;
    return c;
}

Shortlist shortlist(const QList<Shortlist::Clip> &clips)
{
    Shortlist s;
    s.clips = clips;
    return s;
}

TEST(ProposedReelRules, TierAndLength)
{
    struct Case
    {
        std::optional<QString> tier;
        std::optional<double> length, start, end;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("LONG"), 47.6, {}, {}, QStringLiteral("Long · 48 s")},
        {QStringLiteral("medium"), {}, {}, {}, QStringLiteral("Short")},
        {{}, 30, {}, {}, QStringLiteral("Short · 30 s")},
        {{}, {}, {}, {}, std::nullopt},
        {{}, {}, 10, 22.4, QStringLiteral("Short · 12 s")},
    };
    for (const Case &c : cases) {
        Shortlist::Clip x = clip(QStringLiteral("a"));
        x.tier = c.tier;
        x.length = c.length;
        x.start = c.start;
        x.end = c.end;
        EXPECT_EQ(tierLength(x), c.expected) << c.tier.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(ProposedReelRules, ParagraphAndRange)
{
    Shortlist::Clip x = clip(QStringLiteral("a"));
    x.description = QStringLiteral(" \n\t ");
    x.point = QStringLiteral("  the point\n");
    EXPECT_EQ(paragraph(x), QStringLiteral("the point"));
    x.point = QStringLiteral("  ");
    EXPECT_EQ(paragraph(x), std::nullopt);
    x.description = QStringLiteral("\n said it \n");
    EXPECT_EQ(paragraph(x), QStringLiteral("said it"));

    EXPECT_EQ(rangeText(x), QString()) << "no range without both ends";
    x.start = 83;
    x.end = 118;
    EXPECT_EQ(rangeText(x), QStringLiteral("· 1:23 – 1:58"));
    x.start = 3725;
    x.end = 3760;
    EXPECT_EQ(rangeText(x), QStringLiteral("· 1:02:05 – 1:02:40"));
}

TEST(ProposedReelRules, CardStates)
{
    using Q = RenderQueueState::CardState;
    using K = CardState::Kind;
    const QSet<QString> rendered{QStringLiteral("R")};
    const QSet<QString> rendering{QStringLiteral("X")};
    struct Case
    {
        QString id;
        std::optional<Q> queued;
        CardState expected;
    };
    const Case cases[] = {
        {QStringLiteral("r"), std::nullopt, {K::Rendered, {}}},
        {QStringLiteral("a"), Q::rendering(2, 3), {K::Rendering, QStringLiteral("Rendering 2 of 3…")}},
        {QStringLiteral("a"), Q::rendering(1, 1), {K::Rendering, QStringLiteral("Rendering…")}},
        {QStringLiteral("a"), Q::failed(QStringLiteral("ffmpeg died")), {K::Failed, QStringLiteral("ffmpeg died")}},
        {QStringLiteral("a"), Q::queued(), {K::Queued, {}}},
        {QStringLiteral("x"), std::nullopt, {K::Rendering, QStringLiteral("Rendering…")}},
        {QStringLiteral("a"), std::nullopt, {K::Proposed, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cardState(c.id, rendered, rendering, c.queued), c.expected) << c.id.toStdString();
    EXPECT_EQ(stateChip({K::Proposed, {}}), QString());
    EXPECT_EQ(stateChip({K::Failed, QStringLiteral("why")}), QStringLiteral("Failed"));
}

// The queue names reel files after the id upper-cased: clip "a" with the
// reel A_hook.mp4 is rendered, and counts nowhere as still to render.
TEST(ProposedReelRules, IdsCompareInNormalForm)
{
    const Shortlist s = shortlist({clip(QStringLiteral("a"), true), clip(QStringLiteral("B"))});
    const QSet<QString> rendered{QStringLiteral("A")};
    EXPECT_EQ(pending(s, rendered, {}).size(), 1);
    EXPECT_EQ(pending(s, rendered, {}).first().id, QStringLiteral("B"));
    const QSet<QString> selected{QStringLiteral("a"), QStringLiteral("B")};
    EXPECT_EQ(chosen(s, selected, rendered, {}, {}), QStringList{QStringLiteral("B")});
    EXPECT_EQ(chosen(s, selected, {}, {QStringLiteral("B")}, {}), QStringList{QStringLiteral("a")})
        << "a rendering id leaves the chosen ones, spelled as the shortlist spells it";
    EXPECT_TRUE(seeded(s, rendered, {}).isEmpty());
    EXPECT_EQ(seeded(s, {}, {}), QSet<QString>{QStringLiteral("a")});
}

TEST(ProposedReelRules, ChosenKeepsShortlistOrderAndSkipsRemoved)
{
    const Shortlist s = shortlist({clip(QStringLiteral("C")), clip(QStringLiteral("A")), clip(QStringLiteral("B"))});
    const QSet<QString> selected{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")};
    EXPECT_EQ(chosen(s, selected, {}, {}, {QStringLiteral("A")}),
              (QStringList{QStringLiteral("C"), QStringLiteral("B")}));
}

TEST(ProposedReelRules, HeaderAndFooterTexts)
{
    const Shortlist empty;
    const Shortlist some = shortlist({clip(QStringLiteral("A"))});
    EXPECT_EQ(eyebrow(empty), QStringLiteral("No reels in this call"));
    EXPECT_EQ(subtitle(empty, 0), QStringLiteral("No moment in this call passes your brand rules."));
    EXPECT_EQ(eyebrow(some), QStringLiteral("Reels to render"));
    EXPECT_EQ(subtitle(some, 1), QStringLiteral("1 moment still to render · tick the ones you want"));
    EXPECT_EQ(subtitle(some, 0), QStringLiteral("0 moments still to render · tick the ones you want"));
    EXPECT_EQ(selectLabel(2, 3), QStringLiteral("Select all"));
    EXPECT_EQ(selectLabel(3, 3), QStringLiteral("Select none"));

    using K = Status::Kind;
    const QSet<QString> rendering{QStringLiteral("B"), QStringLiteral("A")};
    EXPECT_EQ(status(empty, rendering, 0, 0), (Status{K::Rendering, QStringLiteral("Rendering A, B one at a time…")}))
        << "rendering wins even without clips";
    EXPECT_EQ(status(empty, {}, 0, 0), Status{});
    EXPECT_EQ(status(some, {}, 0, 0), (Status{K::Done, QStringLiteral("Everything proposed has been rendered.")}));
    EXPECT_EQ(status(some, {}, 1, 0), (Status{K::Hint, QStringLiteral("Tick a clip to render it.")}));
    EXPECT_EQ(status(some, {}, 1, 1),
              (Status{K::Hint, QStringLiteral("Renders in the background; the finished reels appear above, under Ready reels.")}));
    EXPECT_EQ(renderLabel(2), QStringLiteral("Render selected (2)"));
    EXPECT_EQ(renderTooltip(true), QStringLiteral("Wait for the current run to finish."));
    EXPECT_EQ(renderTooltip(false), QStringLiteral("Render the ticked clips on this computer, one at a time"));
}

TEST(ProposedReelRules, TemplatePickOverPools)
{
    const QSet<QString> known{QStringLiteral("boxed"), QStringLiteral("editorial"), QStringLiteral("cinematic")};
    const QStringList pool{QStringLiteral("boxed"), QStringLiteral("editorial")};
    struct Case
    {
        const char *name;
        std::optional<QString> override, proposed;
        QStringList pool;
        QString expected;
    };
    const Case cases[] = {
        {"proposal in the pool", {}, QStringLiteral("editorial"), pool, QStringLiteral("editorial")},
        {"pick wins", QStringLiteral("boxed"), QStringLiteral("editorial"), pool, QStringLiteral("boxed")},
        {"proposal outside", {}, QStringLiteral("cinematic"), pool, QStringLiteral("boxed")},
        {"pick outside", QStringLiteral("cinematic"), QStringLiteral("editorial"), pool, QStringLiteral("boxed")},
        {"one id", {}, QStringLiteral("boxed"), {QStringLiteral("cinematic")}, QStringLiteral("cinematic")},
        {"unknown ids only", {}, {}, {QStringLiteral("gone")}, QStringLiteral("boxed")},
        {"empty pool", {}, QStringLiteral("editorial"), {}, QStringLiteral("boxed")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(templatePick(c.override, c.proposed, c.pool, known), c.expected) << c.name;
}

TEST(ProposedReelRules, DismissKeyAndLookup)
{
    EXPECT_EQ(dismissKey(QStringLiteral("call-1"), QStringLiteral("2026-12-01T10:00:00Z")),
              QStringLiteral("dismissedMoments.call-1.2026-12-01T10:00:00Z"));
    EXPECT_EQ(dismissKey(QStringLiteral("call-1"), std::nullopt), QStringLiteral("dismissedMoments.call-1."));
    const QMap<QString, QString> overrides{{QStringLiteral("A"), QStringLiteral("editorial")}};
    EXPECT_EQ(lookup(overrides, QStringLiteral("a")), QStringLiteral("editorial"));
    EXPECT_EQ(lookup(overrides, QStringLiteral("b")), std::nullopt);
}

} // namespace
