#include "BuildResult.h"
#include "RenderSpec.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

RenderSpec::Merged merged(const std::variant<RenderSpec::Merged, RenderSpec::MergeError> &result)
{
    if (const auto *error = std::get_if<RenderSpec::MergeError>(&result)) {
        ADD_FAILURE() << error->description().toStdString();
        return {};
    }
    return std::get<RenderSpec::Merged>(result);
}

TEST(RenderSpec, Slugs)
{
    const struct
    {
        const char16_t *title;
        const char16_t *slug;
    } cases[] = {
        {u"Café, Crème & Co", u"cafe-creme-co"},
        {u"The Art of Asking Better Questions", u"art-asking-better"},
        {u"Why?", u"why"},
        {u"", u"clip"},
        {u"?!… 🎉", u"clip"},
        {u"Why Pricing Fails", u"pricing-fails"},
        {u"ÉCOLE Über Ñu", u"ecole-uber-nu"},
        {u"Supercalifragilisticexpialidocious Antidisestablishmentarianism", u"supercalifragilisticexpialidocio"},
        {u"Abcdefghijklmnopqrstuvwxyz12345 X", u"abcdefghijklmnopqrstuvwxyz12345"}, // cut ends on "-": trimmed
    };
    for (const auto &c : cases) {
        const QString title = QString::fromUtf16(c.title);
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(RenderSpec::slug(title), QString::fromUtf16(c.slug));
        EXPECT_LE(RenderSpec::slug(title).size(), 32);
    }
}

TEST(RenderSpec, LettersAndClips)
{
    EXPECT_EQ(RenderSpec::letter(QStringLiteral("b_intro")), QStringLiteral("B"));
    EXPECT_EQ(RenderSpec::letter(QStringLiteral("abc")), QStringLiteral("ABC"));
    EXPECT_EQ(RenderSpec::letter(QStringLiteral("__a_x")), QStringLiteral("A"));

    EXPECT_TRUE(RenderSpec::clips("[]").isEmpty());
    EXPECT_TRUE(RenderSpec::clips("not json").isEmpty());
    EXPECT_TRUE(RenderSpec::clips(R"({"clips": [1]})").isEmpty());
    const auto clips =
        RenderSpec::clips(R"({"clips": [{"id": 7}, {"id": "a", "n": 1}, {"id": ""}, {"id": "A", "n": 2}]})");
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips.value(QStringLiteral("A")).value(QStringLiteral("n")).toInt(), 2);
}

TEST(RenderSpec, EntryPrecedence)
{
    EXPECT_FALSE(RenderSpec::entry(object(R"({"spec": {"segs": []}})")));
    EXPECT_FALSE(RenderSpec::entry(object(R"({"spec": {}})")));
    EXPECT_FALSE(RenderSpec::entry(object(R"({"title": "x"})")));

    const auto full = RenderSpec::entry(object(R"({
        "title": "Clip title", "emph": "clip", "template": "glass", "hook": [1, 2], "hookLine": "clip line",
        "hookType": "question", "caption": "cap", "allowCut": false, "fix": "clip fix", "extra": 1,
        "spec": {"segs": [[1, 5]], "title": "Entry title", "emph": "entry", "template": "mono", "look": "ink",
                 "hook": null, "hookLine": "entry line", "hookType": "belief", "caption": "entry cap",
                 "allowCut": true, "fix": {"a": 1}, "other": 2}})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(QJsonDocument(*full).toJson(QJsonDocument::Compact),
              QByteArray(R"({"allowCut":true,"caption":"cap","emph":"entry","fix":{"a":1},"hook":null,)"
                         R"("hookLine":"entry line","hookType":"question","segs":[[1,5]],"template":"glass",)"
                         R"("title":"Entry title"})"));

    // Clip values fill in where the render entry has none; "look" is the last word on the template.
    const auto sparse = RenderSpec::entry(
        object(R"({"hookType": 3, "fix": 1, "spec": {"segs": [1], "look": "dim", "hookType": "belief"}})"));
    ASSERT_TRUE(sparse);
    EXPECT_EQ(QJsonDocument(*sparse).toJson(QJsonDocument::Compact),
              QByteArray(R"({"hookType":"belief","segs":[1],"template":"dim","title":""})"));
}

TEST(RenderSpec, RenderKeys)
{
    const auto shortlist = RenderSpec::clips(R"({"clips": [
        {"id": "a", "title": "New title", "caption": "clip caption", "spec": {"segs": [[0, 4]]}},
        {"id": "b", "title": "Why Pricing Fails", "spec": {"segs": [[0, 4]]}},
        {"id": "c", "title": "No cut"}]})");
    const QJsonObject spec = object(R"({"A_other": {"title": "x"}, "AB_keep": {}, "Z_kept": {"title": "z"}})");

    // An existing reel file fixes the key; the stale entry of the same clip goes.
    const auto a = merged(RenderSpec::merge(spec, QStringLiteral("a"), RenderSpec::Kind::Render, shortlist,
                                            {QStringLiteral("A_old-title"), QStringLiteral("B_x")}));
    EXPECT_EQ(a.key, QStringLiteral("A_old-title"));
    EXPECT_EQ(a.spec.keys(),
              (QStringList{QStringLiteral("AB_keep"), QStringLiteral("A_old-title"), QStringLiteral("Z_kept")}));
    EXPECT_EQ(a.title, QStringLiteral("New title"));
    EXPECT_EQ(a.caption, QStringLiteral("clip caption"));

    // Without a file, the stored entry's key; without either, a fresh one.
    EXPECT_EQ(merged(RenderSpec::merge(spec, QStringLiteral("a"), RenderSpec::Kind::Render, shortlist, {})).key,
              QStringLiteral("A_other"));
    const auto b = merged(RenderSpec::merge(spec, QStringLiteral("b"), RenderSpec::Kind::Render, shortlist, {}));
    EXPECT_EQ(b.key, QStringLiteral("B_pricing-fails"));
    EXPECT_EQ(b.caption, std::nullopt);

    const struct
    {
        const char *id;
        RenderSpec::Kind kind;
        const char *text;
    } errors[] = {
        {"d", RenderSpec::Kind::Render, "Reel D is not in this call's shortlist any more."},
        {"c", RenderSpec::Kind::Render, "Reel C has no cut in the shortlist."},
        {"c", RenderSpec::Kind::Rerender, "No settings found to re-render reel C."},
        {"A_1", RenderSpec::Kind::Render, "Reel A_1 can't be rendered: its id can't be used as a file name."},
        {"../x", RenderSpec::Kind::Rerender, "Reel ../X can't be rendered: its id can't be used as a file name."},
    };
    for (const auto &e : errors) {
        SCOPED_TRACE(e.id);
        const auto result = RenderSpec::merge(spec, QString::fromUtf8(e.id), e.kind, shortlist, {});
        ASSERT_TRUE(std::holds_alternative<RenderSpec::MergeError>(result));
        EXPECT_EQ(std::get<RenderSpec::MergeError>(result).description(), QString::fromUtf8(e.text));
    }
}

TEST(RenderSpec, RerenderKeepsStoredTexts)
{
    const QJsonObject spec = object(R"({"B_stored": {"segs": [[9, 12]], "title": "Stored", "caption": "old"}})");
    const auto shortlist = RenderSpec::clips(R"({"clips": [
        {"id": "b", "title": "Fresh", "emph": "fresh", "spec": {"segs": [[1, 4]]}}]})");

    const auto fresh = merged(RenderSpec::merge(spec, QStringLiteral("b"), RenderSpec::Kind::Rerender, shortlist, {}));
    EXPECT_EQ(fresh.key, QStringLiteral("B_stored"));
    EXPECT_EQ(QJsonDocument(fresh.spec.value(fresh.key).toObject()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"caption":"old","emph":"fresh","segs":[[1,4]],"title":"Stored"})"));
    EXPECT_EQ(fresh.caption, QStringLiteral("old"));

    // Without a clip: the stored entry unchanged, under the reel file's key.
    const auto stored = merged(
        RenderSpec::merge(spec, QStringLiteral("B"), RenderSpec::Kind::Rerender, {}, {QStringLiteral("B_file")}));
    EXPECT_EQ(stored.key, QStringLiteral("B_file"));
    EXPECT_EQ(stored.spec.keys(), QStringList{QStringLiteral("B_file")});
    EXPECT_EQ(stored.spec.value(QStringLiteral("B_file")), spec.value(QStringLiteral("B_stored")));
    EXPECT_EQ(stored.title, QStringLiteral("Stored"));
}

TEST(RenderSpec, KeysThatAreNoFileNameAreNeverChosen)
{
    const QJsonObject spec = object(R"({"A_x/../../y": {"segs": [1], "title": "t"}})");
    const auto rerender = RenderSpec::merge(spec, QStringLiteral("a"), RenderSpec::Kind::Rerender, {}, {});
    ASSERT_TRUE(std::holds_alternative<RenderSpec::MergeError>(rerender));
    EXPECT_EQ(std::get<RenderSpec::MergeError>(rerender).kind, RenderSpec::MergeError::Kind::NothingToRerender);

    const auto shortlist = RenderSpec::clips(R"({"clips": [{"id": "a", "title": "Fresh", "spec": {"segs": [1]}}]})");
    const auto render = merged(RenderSpec::merge(spec, QStringLiteral("a"), RenderSpec::Kind::Render, shortlist, {}));
    EXPECT_EQ(render.spec.keys(), QStringList{QStringLiteral("A_fresh")});
}

TEST(RenderSpec, EncodesPrettySorted)
{
    EXPECT_EQ(RenderSpec::encode(object(R"({"b": {"y": 1, "x": 2}, "a": "p/q"})")),
              QByteArray("{\n  \"a\" : \"p\\/q\",\n  \"b\" : {\n    \"x\" : 2,\n    \"y\" : 1\n  }\n}"));
}

TEST(BuildResult, Parse)
{
    using K = BuildResult::Kind;
    const struct
    {
        const char *output;
        int code;
        K kind;
        const char *text;
    } cases[] = {
        {"working\nREJECTED segment 2: too short\n", 3, K::Rejected, "too short"},
        {"REJECTED segment 2: too short: really\n", 0, K::Rejected, "too short: really"},
        {"  REJECTED everything  \n", 3, K::Rejected, "REJECTED everything"},
        {"REJECTED   \n", 0, K::Rendered, ""},
        {"A_x encoding\nA_x FAILED: disk full\n", 1, K::Failed, "The render failed (A_x FAILED: disk full)"},
        {"A_x encoding\nA_x FAILED: No space left on device: /w/output/s\n", 1, K::Failed,
         "The disk is full: there is no room left in “/w/output/s”."},
        {"A_xy FAILED: other key\n", 0, K::Rendered, ""},
        {"A_x FAILED: already being built\n", 1, K::Busy, ""},
        {"A_xy FAILED: already being built\n", 1, K::Failed, "A_xy FAILED: already being built"},
        {"A_x FAILED: stopped by SIGTERM\n", 1, K::Failed, "The render failed (A_x FAILED: stopped by SIGTERM)"},
        {"REFUSED: not allowed\n", 2, K::Failed, "REFUSED: not allowed"},
        {"", 0, K::Rendered, ""},
        {"", 1, K::Failed, "build.py exited with code 1"},
        {"", -1, K::Failed, "build.py exited with code -1"},
        {"one\n\ntwo\nthree\nfour\n\n", 1, K::Failed, "two three four"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        const BuildResult result = BuildResult::parse(QString::fromUtf8(c.output), c.code, QStringLiteral("A_x"));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.text, QString::fromUtf8(c.text));
    }
    const QString longLine = QStringLiteral("A_x FAILED ") + QString(300, u'e');
    EXPECT_EQ(BuildResult::parse(longLine, 1, QStringLiteral("A_x")).text,
              QStringLiteral("The render failed (") + longLine.right(200) + u')');
    EXPECT_EQ(BuildResult::parse(QString(400, u'z'), 1, QStringLiteral("A_x")).text.size(), 300);
}

} // namespace
