#include "PostKey.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct KeyCase
{
    const char *name;
    QString key;
    std::optional<PostKey::Parts> parts;
};

class PostKeyParse : public testing::TestWithParam<KeyCase>
{
};

TEST_P(PostKeyParse, SplitsPostKeysOnly)
{
    const KeyCase &c = GetParam();
    const std::optional<PostKey::Parts> parts = PostKey::parse(c.key);
    ASSERT_EQ(parts.has_value(), c.parts.has_value());
    if (parts) {
        EXPECT_EQ(parts->stem, c.parts->stem);
        EXPECT_EQ(parts->id, c.parts->id);
    }
    EXPECT_EQ(PostKey::isPost(c.key), c.parts.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PostKeyParse,
    testing::Values(KeyCase{"post", u"2025-03-14_0930/post-p3"_s, PostKey::Parts{u"2025-03-14_0930"_s, u"p3"_s}},
                    KeyCase{"emptyId", u"2025-03-14_0930/post-"_s, PostKey::Parts{u"2025-03-14_0930"_s, QString()}},
                    KeyCase{"stemWithSlashes", u"a/b/post-p3"_s, PostKey::Parts{u"a/b"_s, u"p3"_s}},
                    KeyCase{"emptyStem", u"/post-p3"_s, PostKey::Parts{QString(), u"p3"_s}},
                    KeyCase{"reel", u"2025-03-14_0930/07_hook.mp4"_s, std::nullopt},
                    KeyCase{"noSlash", u"post-p3"_s, std::nullopt},
                    KeyCase{"capitalPost", u"stem/Post-p3"_s, std::nullopt},
                    KeyCase{"postOnlyInStem", u"post-a/clip.mp4"_s, std::nullopt},
                    // A reel file whose name happens to begin with "post-" stays a reel.
                    KeyCase{"reelNamedPost", u"stem/post-launch.mp4"_s, std::nullopt},
                    KeyCase{"reelNamedPostUpperCase", u"stem/post-launch.MP4"_s, std::nullopt},
                    KeyCase{"mp4InsideId", u"stem/post-a.mp4x"_s, PostKey::Parts{u"stem"_s, u"a.mp4x"_s}}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(PostKey, MakeRoundTrips)
{
    EXPECT_EQ(PostKey::make(u"2025-03-14_0930"_s, u"p3"_s), u"2025-03-14_0930/post-p3"_s);
    const PostKey::Parts parts{u"a/b"_s, u"x"_s};
    EXPECT_EQ(PostKey::parse(PostKey::make(parts.stem, parts.id)), parts);
}

} // namespace
