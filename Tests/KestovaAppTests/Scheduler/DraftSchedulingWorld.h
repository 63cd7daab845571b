#pragma once

#include "Ledger/LedgerFile.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Scheduler/DraftScheduling.h"
#include "Scheduler/FakeBuffer.h"
#include "SocialPost.h"

#include "Ledger/SchedulerStateFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>

// A transport whose every answer a test can script, recording each call.
class ConfirmTransport final : public PublisherTransport
{
public:
    struct Scheduled
    {
        QString postID;
        QString text;
        QString channel;
        QDateTime dueAt;
        std::optional<QString> media;
    };

    std::optional<PublishErrorCode> blocked{};
    bool temporary = false;
    QList<PublishFailure> uploadFailures{};   // answered first, in order
    QList<PublishFailure> scheduleFailures{}; // answered first, in order
    std::optional<QDateTime> bufferDue{};     // Buffer's own time; the planned one when unset
    bool noDue = false;                       // Buffer gives no time
    std::optional<QString> leftover{};
    QStringList uploaded{};
    QStringList released{};
    QList<Scheduled> scheduled{};

    std::optional<PublishErrorCode> preflight() override { return blocked; }
    Published<QString> upload(const QString &file) override
    {
        if (!uploadFailures.isEmpty())
            return uploadFailures.takeFirst();
        uploaded.append(file);
        return QStringLiteral("https://example.com/v%1.mp4").arg(uploaded.size());
    }
    Published<QString> createPost(const QString &, const QString &, const QDateTime &, const QString &,
                                  PostKind) override
    {
        return PublishFailure(PublishErrorCode::bufferRejected);
    }
    bool isTemporaryHosting() const override { return temporary; }
    Published<QString> createDraft(const QString &, const QString &, const std::optional<QString> &,
                                   const std::optional<QJsonObject> &) override
    {
        return PublishFailure(PublishErrorCode::bufferRejected);
    }
    Published<ScheduledPost> scheduleDraft(const QString &postID, const QString &text, const QString &channel,
                                           const QDateTime &dueAt, const QString &videoURL,
                                           const std::optional<QJsonObject> &) override
    {
        return answer({postID, text, channel, dueAt, videoURL});
    }
    bool releaseVideo(const QString &url) override
    {
        released.append(url);
        return true;
    }
    Published<QString> createPostDraft(const QString &, const QString &, const std::optional<QString> &,
                                       const std::optional<QJsonObject> &) override
    {
        return PublishFailure(PublishErrorCode::bufferRejected);
    }
    Published<ScheduledPost> schedulePostDraft(const QString &postID, const QString &text, const QString &channel,
                                               const QDateTime &dueAt, const std::optional<QString> &imageURL,
                                               const std::optional<QJsonObject> &) override
    {
        return answer({postID, text, channel, dueAt, imageURL});
    }
    Published<QString> uploadImage(const QString &file) override
    {
        if (!uploadFailures.isEmpty())
            return uploadFailures.takeFirst();
        uploaded.append(file);
        return QStringLiteral("https://example.com/i%1.png").arg(uploaded.size());
    }

private:
    Published<ScheduledPost> answer(const Scheduled &call)
    {
        if (!scheduleFailures.isEmpty())
            return scheduleFailures.takeFirst();
        scheduled.append(call);
        ScheduledPost post{QStringLiteral("s%1").arg(scheduled.size()), bufferDue.value_or(call.dueAt), leftover};
        if (noDue)
            post.dueAt.reset();
        return post;
    }
};

// A state folder and workspace with two channels, their fakes and a clock:
// Monday 2 March 2026, 09:00 UTC (10:00 in Berlin, the channels' zone).
struct DraftWorld
{
    QTemporaryDir dir;
    QString state = dir.path() + QStringLiteral("/state");
    QString workspace = dir.path() + QStringLiteral("/workspace");
    std::shared_ptr<ConfirmTransport> transport = std::make_shared<ConfirmTransport>();
    std::shared_ptr<SchedulerSelfTest::FakeBuffer> buffer = std::make_shared<SchedulerSelfTest::FakeBuffer>();
    QList<PublishJob::Channel> channels{{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")},
                                        {QStringLiteral("c2"), QStringLiteral("linkedin"), QStringLiteral("Two")}};
    QJsonObject settings{};
    QString source = QStringLiteral("selftest");
    std::shared_ptr<PassPace> pace = std::make_shared<PassPace>(std::chrono::milliseconds(0));
    QDateTime now{QDate(2026, 3, 2), QTime(9, 0), Qt::UTC};
    const QTimeZone berlin{"Europe/Berlin"};

    DraftWorld()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        QDir().mkpath(state);
        URLSessionPublisherTransport::resetLastBufferMessage();
        for (const QString &id : {QStringLiteral("c1"), QStringLiteral("c2")})
            buffer->schedules.insert(id, daily({QStringLiteral("12:00")}));
    }

    PostingSchedule daily(const QStringList &times) const
    {
        PostingSchedule schedule{berlin, {}};
        for (int day = 1; day <= 7; ++day)
            schedule.times.insert(day, times);
        return schedule;
    }
    SchedulerEnv env() const
    {
        return SchedulerEnv{state, workspace, settings, channels, transport, buffer, now, source, pace};
    }
    DraftScheduling::Outcome confirm(const QList<ScheduleAssignment> &assignments) const
    {
        return DraftScheduling::confirm(env(), assignments, [this] { return now; });
    }
    // An approved item with a Buffer draft on each of `on`.
    void draft(const QString &key, const QStringList &on, const std::optional<QDateTime> &reviewedAt,
               const std::optional<QString> &mediaURL = std::nullopt)
    {
        change([&](ReelLedger &ledger) {
            ReelEntry entry = ledger.entry(key);
            entry.review = ReviewState::approved;
            entry.reviewedAt = reviewedAt;
            for (const QString &channel : on) {
                ChannelPost post{QStringLiteral("d-") + channel, now, ChannelPost::Status::draft, {}, true, now};
                post.videoURL = mediaURL;
                entry.posts.insert(channel, post);
            }
            ledger.reels.insert(key, entry);
        });
    }
    // A reel draft whose file exists.
    QString reel(const QString &name, const QStringList &on = {QStringLiteral("c1")}, int minute = 0,
                 const std::optional<QString> &videoURL = std::nullopt)
    {
        const QString key = QStringLiteral("rec/") + name;
        writeFile(workspace + QStringLiteral("/output/") + key);
        draft(key, on, now.addSecs(-3600 + 60 * minute), videoURL);
        return key;
    }
    // A text post (an image post when `image` names one) with a draft on c1.
    QString post(const QString &id, const QString &image = {})
    {
        SocialPost post;
        post.id = id;
        post.hook = QStringLiteral("Hook <b>x</b>");
        post.body = QStringLiteral("Body");
        post.status = SocialPost::Status::Approved;
        if (!image.isEmpty())
            post.image = image;
        writeFile(workspace + QStringLiteral("/jobs/rec/posts.json"),
                  *PostsFile{1, QStringLiteral("rec"), {post}}.encoded());
        const QString key = QStringLiteral("rec/post-") + id;
        draft(key, {QStringLiteral("c1")}, now.addSecs(-3600));
        return key;
    }
    void queued(const QString &id, const QString &channel, const QDateTime &dueAt)
    {
        buffer->posts.append({id, channel, QStringLiteral("scheduled"), dueAt});
    }
    void autoschedule(const QByteArray &json) const { writeFile(state + QStringLiteral("/autoschedule.json"), json); }
    template <typename Body> void change(Body body) const { LedgerFile::mutate(state, body); }
    ReelLedger ledger() const { return LedgerFile::load(state); }
    ChannelPost record(const QString &key, const QString &channel = QStringLiteral("c1")) const
    {
        return ledger().entry(key).posts.value(channel);
    }
    QStringList logLines() const { return SchedulerStateFiles::logLines(state); }
    void refuseLedgerChanges() const { SchedulerStateFiles::refuseLedgerChanges(state); }
    // Tomorrow (3 March) at `hhmm` UTC.
    static QDateTime tomorrow(int hour, int minute = 0)
    {
        return QDateTime(QDate(2026, 3, 3), QTime(hour, minute), Qt::UTC);
    }
};
