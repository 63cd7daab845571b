#include "Publishing/Publisher.h"

#include "DamagedFile.h"
#include "DayPlan.h"
#include "Publishing/Litterbox.h"
#include "UtcDateText.h"

#include <QCryptographicHash>
#include <QFile>

using namespace Qt::StringLiterals;
using Status = PublishResult::ChannelResult::Status;

Publisher::Publisher(PublisherTransport &transport, QString stateURL, QJsonObject settings, Scheduler scheduler,
                     Clock now, Log log)
    : m_transport(transport), m_stateURL(std::move(stateURL)), m_settings(std::move(settings)),
      m_scheduler(std::move(scheduler)), m_now(std::move(now)), m_log(std::move(log))
{
}

std::optional<QString> Publisher::sha256(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(PublishJob::copyChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = input.read(chunk.data(), chunk.size());
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString Publisher::sha256Text(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString Publisher::platformKey(const QString &service)
{
    const QString lower = service.toLower();
    return lower == u"twitter" ? u"x"_s : lower;
}

void Publisher::log(const QString &text) const
{
    if (m_log)
        m_log(text);
}

bool Publisher::reusable(const PublishState::Upload &upload, const QList<Planned> &plan) const
{
    if (Litterbox::isHostedURL(upload.url)) {
        const QDateTime expires = upload.uploadedAt.addSecs(PublishState::temporaryUploadKeepSeconds);
        if (!m_transport.isTemporaryHosting() || m_now() >= expires)
            return false;
        return std::none_of(plan.cbegin(), plan.cend(), [&](const Planned &p) { return p.dueAt > expires; });
    }
    return !m_transport.isTemporaryHosting() && m_now() < upload.uploadedAt.addSecs(3600);
}

bool Publisher::save(const PublishState &state)
{
    if (m_damagedStateFound && QFile::exists(m_stateURL)) {
        const KVSupport::DamagedFile::SetAside moved = KVSupport::DamagedFile::setAside(m_stateURL, m_now());
        if (moved.error) {
            log(u"[app] publish: schedule.json does not read and could not be set aside (%1); not saved"_s.arg(
                moved.error->message));
            return false; // still damaged: tried again before the next save
        }
        log(u"[app] publish: schedule.json did not read; set aside as %1"_s.arg(moved.path));
    }
    m_damagedStateFound = false;
    return !state.save(m_stateURL);
}

PublishResult Publisher::run(const QString &id, const PublishJob &job)
{
    PublishResult result{.id = id};
    if (const std::optional<PublishErrorCode> blocked = m_transport.preflight()) {
        result.errorCode = *blocked;
        return result;
    }
    const std::optional<QString> videoHash = sha256(job.video);
    if (!videoHash) {
        result.errorCode = PublishErrorCode::invalidJob;
        result.reason = InvalidJobReason::badVideo;
        return result;
    }
    const QString jobKey = *videoHash + u'-' + sha256Text(job.caption) + (job.draft ? u"-draft"_s : QString());
    const QDateTime now = m_now();

    PublishState::Loaded loaded = PublishState::load(m_stateURL);
    m_damagedStateFound = loaded.reading == PublishState::Reading::undecodable;
    PublishState state = std::move(loaded.state);
    state.prune(now);

    const QMap<QString, PublishState::Posted> done = state.posted.value(jobKey);
    const QJsonObject platforms = m_settings.value(u"platforms").toObject();

    QList<PublishResult::ChannelResult> skipped;
    QList<Planned> plan;
    QList<Scheduler::Slot> taken = state.slots;
    for (const PublishJob::Channel &channel : job.channels) {
        const auto posted = done.constFind(channel.id);
        if (posted != done.cend()) {
            skipped.append({.service = channel.service,
                            .name = channel.name,
                            .status = Status::skipped,
                            .dueAt = utcDateText(posted->dueAt),
                            .postId = posted->postId,
                            .channelID = channel.id});
            continue;
        }
        const QString platform = platformKey(channel.service);
        QDateTime due;
        if (job.when) {
            due = *job.when;
        } else {
            const DayPlan dayPlan =
                DayPlan::parse(platforms.value(platform), platform).value_or(DayPlan::defaultPlan(platform));
            const Scheduler::Timed slot =
                m_scheduler.nextSlot(platform, Scheduler::platformConfig(dayPlan), taken, now);
            if (const auto *failure = std::get_if<Scheduler::Failure>(&slot)) {
                result.errorCode = PublishErrorCode::invalidJob;
                if (*failure != Scheduler::Failure::noFreeSlot)
                    result.reason = InvalidJobReason::badSettings;
                else if (m_scheduler.maxLeadHours() < Scheduler::permanentMaxLeadHours)
                    result.reason = InvalidJobReason::noFreeSlotTemporary;
                else
                    result.reason = InvalidJobReason::noFreeSlot;
                return result;
            }
            due = std::get<QDateTime>(slot);
        }
        taken.append({platform, due});
        plan.append({channel, due});
    }
    result.channels = skipped;
    if (plan.isEmpty())
        return result;

    QString videoURL;
    const auto upload = state.uploads.constFind(*videoHash);
    if (upload != state.uploads.cend() && reusable(*upload, plan)) {
        videoURL = upload->url;
    } else {
        const Published<QString> hosted = m_transport.upload(job.video);
        if (!hosted) {
            for (const Planned &p : plan) {
                result.channels.append({.service = p.channel.service,
                                        .name = p.channel.name,
                                        .status = Status::failed,
                                        .dueAt = utcDateText(p.dueAt),
                                        .errorCode = hosted.error().code,
                                        .channelID = p.channel.id});
            }
            return result;
        }
        videoURL = *hosted;
        state.uploads.insert(*videoHash, {videoURL, now});
        save(state);
    }

    bool stopped = false;
    for (const Planned &p : plan) {
        PublishResult::ChannelResult channelResult{.service = p.channel.service,
                                                   .name = p.channel.name,
                                                   .status = Status::failed,
                                                   .dueAt = utcDateText(p.dueAt),
                                                   .channelID = p.channel.id};
        if (stopped) {
            // A post whose record could not be saved stops the job, so that
            // at most one post is missing from schedule.json.
            result.channels.append(channelResult);
            continue;
        }
        const Published<QString> created = m_transport.createPost(job.caption, p.channel.id, p.dueAt, videoURL,
                                                                  job.draft ? PublisherTransport::PostKind::draft
                                                                            : PublisherTransport::PostKind::scheduled);
        if (!created) {
            channelResult.errorCode = created.error().code;
            channelResult.mayExist = created.error().mayExist;
            result.channels.append(channelResult);
            if (created.error().mayExist) {
                // Nothing more is sent for this job until the user has looked.
                stopped = true;
                log(u"[app] publish: job %1 on channel %2: %3"_s.arg(jobKey, p.channel.id, mayExistSentence));
            }
            continue;
        }
        state.posted[jobKey].insert(p.channel.id, {p.dueAt, *created});
        if (!job.draft)
            state.slots.append({platformKey(p.channel.service), p.dueAt});
        if (!save(state)) {
            stopped = true;
            log(u"[app] publish: post %1 of job %2 on channel %3 is not recorded in schedule.json; the job's other "
                "posts were not made"_s.arg(*created, jobKey, p.channel.id));
        }
        channelResult.status = job.draft ? Status::draft : Status::scheduled;
        channelResult.postId = *created;
        result.channels.append(channelResult);
    }
    return result;
}
