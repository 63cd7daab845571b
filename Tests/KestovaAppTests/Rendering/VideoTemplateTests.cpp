#include "Rendering/TemplateLibrary.h"
#include "Rendering/VideoTemplate.h"

#include "LookCases.h"
#include "QtPrinters.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(VideoTemplate, SharedCases)
{
    const QJsonArray cases = lookCases("templates");
    ASSERT_FALSE(cases.isEmpty());
    for (const QJsonValue &entry : cases) {
        const QJsonObject c = entry.toObject();
        SCOPED_TRACE(c.value(QStringLiteral("name")).toString().toStdString());
        const auto decoded = VideoTemplate::decode(c.value(QStringLiteral("input")));
        if (c.value(QStringLiteral("fails")).toBool()) {
            EXPECT_FALSE(decoded);
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(holds(c.value(QStringLiteral("expect")), decoded->encode()));
    }
}

TEST(VideoTemplate, BytesThatAreNotAnObjectFail)
{
    EXPECT_FALSE(VideoTemplate::decode(QByteArray("not json")));
    EXPECT_FALSE(VideoTemplate::decode(QByteArray("[{}]")));
    EXPECT_FALSE(VideoTemplate::decode(QByteArray()));
    EXPECT_EQ(VideoTemplate::decode(QByteArray("{}")), VideoTemplate());
}

TEST(VideoTemplate, EncodingWritesEveryKeyAndDecodesToAnEqualTemplate)
{
    VideoTemplate t;
    t.id = QStringLiteral("custom-4");
    t.name = QStringLiteral("Mine");
    t.description = QStringLiteral("A look");
    t.fit = {{QStringLiteral("advice")}, {QStringLiteral("desk")}};
    t.hook.style = QStringLiteral("quote");
    t.hook.x = 2; // clamped before encoding, as the library does
    t.hook.tag = QStringLiteral("Tip");
    t.captions.treatment = QStringLiteral("karaoke");
    t.motion.dim = 0.25;
    t.framing = QStringLiteral("inset");
    t.clamp();

    const QJsonObject encoded = t.encode();
    EXPECT_EQ(encoded.keys().size(), 11);
    EXPECT_EQ(encoded.value(QStringLiteral("hook")).toObject().keys().size(), 13);
    EXPECT_EQ(encoded.value(QStringLiteral("captions")).toObject().keys().size(), 7);
    EXPECT_EQ(encoded.value(QStringLiteral("motion")).toObject().keys().size(), 5);
    EXPECT_EQ(VideoTemplate::decode(encoded), t);
    // Through the bytes the library writes, too.
    const QByteArray bytes = QJsonDocument(encoded).toJson();
    EXPECT_EQ(VideoTemplate::decode(bytes), t);
}

// The looks shipped in the bundle: each one valid as written, all different.
TEST(VideoTemplate, BuiltInFilesDecodeToThemselvesAndDiffer)
{
    const QString folder = QStringLiteral(KESTOVA_WORKSPACE_TEMPLATE "/pipeline/templates/");
    QList<VideoTemplate> looks;
    QSet<QString> framings, hookStyles, decors, treatments;
    for (const QString &id : TemplateLibrary::builtinOrder()) {
        SCOPED_TRACE(id.toStdString());
        const QJsonDocument file = QJsonDocument::fromJson(readFile(folder + id + QStringLiteral(".json")));
        ASSERT_TRUE(file.isObject());
        const auto t = VideoTemplate::decode(file.object());
        ASSERT_TRUE(t);
        EXPECT_TRUE(holds(file.object(), t->encode()));
        EXPECT_TRUE(holds(t->encode(), file.object()));
        EXPECT_EQ(t->id, id);
        EXPECT_FALSE(t->name.isEmpty());
        EXPECT_FALSE(t->description.isEmpty());
        EXPECT_FALSE(t->description.contains(u'\n'));
        EXPECT_FALSE(t->fit.content.isEmpty());
        EXPECT_FALSE(t->fit.scene.isEmpty());
        for (const VideoTemplate &other : looks) {
            VideoTemplate same = *t;
            same.id = other.id;
            same.name = other.name;
            same.description = other.description;
            same.fit = other.fit;
            EXPECT_NE(same, other) << "looks the same as " << other.id.toStdString();
        }
        looks.append(*t);
        framings.insert(t->framing);
        hookStyles.insert(t->hook.style);
        decors.insert(t->decor);
        treatments.insert(t->captions.treatment);
    }
    EXPECT_EQ(framings.size(), VideoTemplate::framings().size());
    EXPECT_EQ(hookStyles.size(), VideoTemplate::hookStyles().size());
    EXPECT_EQ(decors.size(), VideoTemplate::decors().size());
    EXPECT_GE(treatments.size(), 10);

    // Each look is what its name promises.
    const auto look = [&looks](const char *id) {
        const auto found = std::find_if(looks.cbegin(), looks.cend(),
                                        [id](const VideoTemplate &t) { return t.id == QString::fromUtf8(id); });
        return found == looks.cend() ? VideoTemplate() : *found;
    };
    EXPECT_EQ(look("cinematic").framing, QStringLiteral("letterbox"));
    EXPECT_GT(look("cinematic").motion.dim, 0);
    EXPECT_EQ(look("karaoke").captions.treatment, QStringLiteral("karaoke"));
    EXPECT_EQ(look("lowerthird").hook.style, QStringLiteral("band"));
    EXPECT_GE(look("lowerthird").hook.y, 0.65);
    EXPECT_EQ(look("splitcard").framing, QStringLiteral("splitTop"));
    EXPECT_EQ(look("quote").hook.style, QStringLiteral("quote"));
    EXPECT_EQ(look("quote").decor, QStringLiteral("quoteMark"));
    EXPECT_EQ(look("minimal").hook.style, QStringLiteral("none"));
    EXPECT_EQ(look("bigtype").captions.treatment, QStringLiteral("bigtype"));
    EXPECT_EQ(look("mono").captions.treatment, QStringLiteral("mono"));
    EXPECT_EQ(look("marker").captions.treatment, QStringLiteral("marker"));
}

} // namespace
