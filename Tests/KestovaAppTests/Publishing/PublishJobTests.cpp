#include "Publishing/PublishJob.h"

#include "Publishing/PublishResult.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());

const QList<PublishJob::Channel> configured{
    {u"c1"_s, u"instagram"_s, u"Insta"_s}, {u"c2"_s, u"tiktok"_s, u"Tok"_s}, {u"c1"_s, u"youtube"_s, u"Shadowed"_s}};

class PublishJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeFile(path(u"output/rec/reel.mp4"_s), "movie");
    }

    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }
    QString output() const { return path(u"output"_s); }
    QString tmp() const { return path(u"state/tmp"_s); }
    QStringList copies() const { return QDir(tmp()).entryList(QDir::Files | QDir::System | QDir::Hidden); }

    PublishJob::Validated validate(const QByteArray &json, const QList<PublishJob::Channel> &channels = configured,
                                   double leadHours = Scheduler::permanentMaxLeadHours) const
    {
        const Scheduler scheduler = std::get<Scheduler>(Scheduler::make(std::nullopt, leadHours));
        return PublishJob::validate(json, dir.path(), output(), channels, tmp(), scheduler, now);
    }

    std::optional<InvalidJobReason> reasonOf(const QByteArray &json,
                                             const QList<PublishJob::Channel> &channels = configured) const
    {
        const PublishJob::Validated validated = validate(json, channels);
        if (const auto *reason = std::get_if<InvalidJobReason>(&validated))
            return *reason;
        return std::nullopt;
    }

    QTemporaryDir dir;
};

TEST_F(PublishJobTest, RefusalsInStepOrder)
{
    const QString longCaption(2201, u'a');
    const struct
    {
        const char *name;
        QByteArray json;
        InvalidJobReason reason;
    } cases[] = {
        {"array", "[]", InvalidJobReason::notJSONObject},
        {"bare string", "\"x\"", InvalidJobReason::notJSONObject},
        {"not json", "video: x", InvalidJobReason::notJSONObject},
        {"unreadable", "", InvalidJobReason::notJSONObject},
        {"extra key before values", R"({"video":1,"caption":2,"x":3})", InvalidJobReason::unknownField},
        {"empty object", "{}", InvalidJobReason::badVideo},
        {"empty video", R"({"video":"","caption":"c"})", InvalidJobReason::badVideo},
        {"video with NUL", R"({"video":"output/rec/reel.mp4\u0000","caption":"c"})", InvalidJobReason::badVideo},
        {"video number", R"({"video":5,"caption":"c"})", InvalidJobReason::badVideo},
        {"no caption", R"({"video":"output/rec/reel.mp4"})", InvalidJobReason::badCaption},
        {"blank caption", R"({"video":"output/rec/reel.mp4","caption":" \n\t "})", InvalidJobReason::badCaption},
        {"long caption", "{\"video\":\"output/rec/reel.mp4\",\"caption\":\"" + longCaption.toUtf8() + "\"}",
         InvalidJobReason::badCaption},
        {"AUTO", R"({"video":"output/rec/reel.mp4","caption":"c","when":"AUTO"})", InvalidJobReason::badWhen},
        {"null when", R"({"video":"output/rec/reel.mp4","caption":"c","when":null})", InvalidJobReason::badWhen},
        {"too soon", R"({"video":"output/rec/reel.mp4","caption":"c","when":"2026-03-02T08:14:59Z"})",
         InvalidJobReason::badWhen},
        {"draft 1", R"({"video":"output/rec/reel.mp4","caption":"c","draft":1})", InvalidJobReason::badDraft},
        {"draft text", R"({"video":"output/rec/reel.mp4","caption":"c","draft":"true"})", InvalidJobReason::badDraft},
        {"empty channels", R"({"video":"output/rec/reel.mp4","caption":"c","channels":[]})",
         InvalidJobReason::badChannels},
        {"repeated channel", R"({"video":"output/rec/reel.mp4","caption":"c","channels":["c1","c1"]})",
         InvalidJobReason::badChannels},
        {"unknown channel", R"({"video":"output/rec/reel.mp4","caption":"c","channels":["c9"]})",
         InvalidJobReason::badChannels},
        {"channel number", R"({"video":"output/rec/reel.mp4","caption":"c","channels":[1]})",
         InvalidJobReason::badChannels},
        {"other extension", R"({"video":"output/rec/reel.mov","caption":"c"})", InvalidJobReason::badVideo},
    };
    writeFile(path(u"output/rec/reel.mov"_s), "movie");
    for (const auto &c : cases)
        EXPECT_EQ(reasonOf(c.json), std::optional(c.reason)) << c.name;
    EXPECT_EQ(reasonOf(R"({"video":"output/rec/reel.mp4","caption":"c","channels":"bad"})", {}),
              InvalidJobReason::noChannels);
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(PublishJobTest, AcceptedJob)
{
    // 2,200 characters with emoji counting one each, untrimmed.
    const QString caption = u" "_s + QString(2198, u'a') + u"\U0001F600"_s;
    const QByteArray json = R"({"video":"output/rec/reel.mp4","caption":")" + caption.toUtf8() +
                            R"(","when":"2026-03-03T10:00:00Z","draft":false,"channels":["c2","c1"]})";
    const PublishJob::Validated validated = validate(json);
    ASSERT_TRUE(std::holds_alternative<PublishJob>(validated));
    const PublishJob &job = std::get<PublishJob>(validated);
    EXPECT_EQ(job.caption, caption);
    EXPECT_EQ(job.when, std::optional(QDateTime(QDate(2026, 3, 3), QTime(10, 0), QTimeZone::utc())));
    EXPECT_FALSE(job.draft);
    EXPECT_EQ(job.channels, (QList<PublishJob::Channel>{configured[1], configured[0]}));
    EXPECT_TRUE(job.video.startsWith(tmp() + u'/'));
    EXPECT_EQ(readFile(job.video), "movie");
    EXPECT_EQ(QFileInfo(job.video).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    job.discard();
    EXPECT_TRUE(copies().isEmpty());

    const PublishJob::Validated plain = validate(R"({"video":"output/rec/reel.mp4","caption":"c","when":"auto"})");
    ASSERT_TRUE(std::holds_alternative<PublishJob>(plain));
    EXPECT_EQ(std::get<PublishJob>(plain).when, std::nullopt);
    EXPECT_EQ(std::get<PublishJob>(plain).channels, configured); // every configured one, in file order
}

TEST_F(PublishJobTest, TemporaryHostingWindow)
{
    const auto reason = [&](const char *when) {
        const QByteArray json = R"({"video":"output/rec/reel.mp4","caption":"c","when":")" + QByteArray(when) + "\"}";
        const PublishJob::Validated validated = validate(json, configured, 60);
        const auto *found = std::get_if<InvalidJobReason>(&validated);
        return found ? std::optional(*found) : std::nullopt;
    };
    EXPECT_EQ(reason("2026-03-04T21:00:00Z"), InvalidJobReason::whenBeyondTemporaryHosting);
    EXPECT_EQ(reason("2026-03-20T00:00:00Z"), InvalidJobReason::badWhen);
}

TEST_F(PublishJobTest, CaptureRules)
{
    writeFile(path(u"output/rec/UPPER.MP4"_s), "movie");
    writeFile(path(u"output/rec/empty.mp4"_s), "");
    writeFile(path(u"output/rec/linked.mp4"_s), "movie");
    ASSERT_EQ(::link(path(u"output/rec/linked.mp4"_s).toUtf8(), path(u"output/rec/second.mp4"_s).toUtf8()), 0);
    ASSERT_TRUE(QFile::link(path(u"output/rec/reel.mp4"_s), path(u"output/rec/symlink.mp4"_s)));
    writeFile(path(u"elsewhere/outside.mp4"_s), "movie");
    ASSERT_TRUE(QFile::link(path(u"output/rec"_s), path(u"elsewhere/via"_s)));
    ASSERT_TRUE(QFile::link(path(u"elsewhere/outside.mp4"_s), path(u"output/rec/out.mp4"_s)));
    ASSERT_EQ(::mkfifo(path(u"output/rec/fifo.mp4"_s).toUtf8(), 0600), 0);
    QFile sparse(path(u"output/rec/huge.mp4"_s));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(PublishJob::maximumVideoBytes + 1));
    sparse.close();

    const struct
    {
        QString video;
        bool accepted;
    } cases[] = {
        {path(u"output/rec/reel.mp4"_s), true},
        {u"output/rec/UPPER.MP4"_s, true},
        {u"../"_s + QFileInfo(dir.path()).fileName() + u"/output/rec/reel.mp4"_s, true},
        {u"elsewhere/via/reel.mp4"_s, true},
        {u"output/rec/empty.mp4"_s, false},
        {u"output/rec/linked.mp4"_s, false},
        {u"output/rec/symlink.mp4"_s, false},
        {u"output/rec/out.mp4"_s, false},
        {u"elsewhere/outside.mp4"_s, false},
        {u"output/rec/fifo.mp4"_s, false},
        {u"output/rec/huge.mp4"_s, false},
        {u"output/rec/missing.mp4"_s, false},
        {u"output/rec/"_s, false},
        {u"output/rec/.."_s, false},
    };
    for (const auto &c : cases) {
        const QByteArray json = R"({"video":")" + c.video.toUtf8() + R"(","caption":"c"})";
        const PublishJob::Validated validated = validate(json);
        EXPECT_EQ(std::holds_alternative<PublishJob>(validated), c.accepted) << c.video.toStdString();
        if (const auto *job = std::get_if<PublishJob>(&validated))
            job->discard();
    }
    EXPECT_TRUE(copies().isEmpty());
}

TEST_F(PublishJobTest, TwoJobsOfOneVideoGetTwoCopies)
{
    const QByteArray json = R"({"video":"output/rec/reel.mp4","caption":"c"})";
    const PublishJob::Validated first = validate(json);
    const PublishJob::Validated second = validate(json);
    ASSERT_TRUE(std::holds_alternative<PublishJob>(first) && std::holds_alternative<PublishJob>(second));
    EXPECT_NE(std::get<PublishJob>(first).video, std::get<PublishJob>(second).video);
    EXPECT_EQ(copies().size(), 2);
    EXPECT_EQ(QFileInfo(tmp()).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(PublishResult, Bytes)
{
    EXPECT_EQ(PublishResult::refused(u"job"_s, InvalidJobReason::badVideo).encoded(),
              QByteArray("{\n  \"channels\" : [],\n  \"errorCode\" : \"invalid_job\",\n  \"id\" : \"job\",\n"
                         "  \"reason\" : \"video_must_be_mp4_in_output\"\n}"));
    const PublishResult done{.id = u"a"_s,
                             .channels = {{.service = u"x"_s,
                                           .name = u"X"_s,
                                           .status = PublishResult::ChannelResult::Status::scheduled,
                                           .dueAt = u"2026-03-02T12:00:00Z"_s,
                                           .postId = u"p1"_s,
                                           .channelID = u"kept-in-memory"_s}},
                             .hosting = u"temporary"_s};
    const QByteArray bytes = done.encoded();
    EXPECT_EQ(bytes, QByteArray("{\n  \"channels\" : [\n    {\n      \"dueAt\" : \"2026-03-02T12:00:00Z\",\n"
                                "      \"name\" : \"X\",\n      \"postId\" : \"p1\",\n      \"service\" : \"x\",\n"
                                "      \"status\" : \"scheduled\"\n    }\n  ],\n  \"hosting\" : \"temporary\",\n"
                                "  \"id\" : \"a\"\n}"));
    PublishResult expected = done;
    expected.channels[0].channelID.clear();
    EXPECT_EQ(PublishResult::decode(bytes), std::optional(expected));
    EXPECT_FALSE(PublishResult::decode(R"({"id":"a","channels":[],"reason":"nope"})"));
}

} // namespace
