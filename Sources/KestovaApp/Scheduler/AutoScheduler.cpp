#include "Scheduler/AutoScheduler.h"

#include "ClipID.h"
#include "Clips/Shortlist.h"
#include "Graphemes.h"
#include "Ledger/PostsStore.h"
#include "PostKey.h"
#include "Publishing/BufferQueueAPI.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "Recording.h"
#include "ReelFile.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "State/WorkspaceSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
constexpr qsizetype captionLimit = 2200;
constexpr qsizetype hookLimit = 60;
} // namespace

QString AutoScheduler::rawCaption(const QString &video, const QString &workspace)
{
    const QFileInfo info(video);
    QFile captionFile(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".txt"));
    if (captionFile.open(QIODevice::ReadOnly)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(captionFile.readAll());
        if (!utf8.hasError() && !text.trimmed().isEmpty())
            return KVSupport::Graphemes::left(text, captionLimit);
    }
    const QString stem = QFileInfo(info.path()).fileName();
    const QStringList pieces = info.completeBaseName().split(u'_', Qt::SkipEmptyParts);
    const QString reelID = pieces.isEmpty() ? QString() : pieces.first();
    if (const std::optional<Shortlist> shortlist = Shortlist::load(stem, workspace)) {
        for (const Shortlist::Clip &clip : shortlist->clips) {
            if (!ClipID::same(clip.id, reelID))
                continue;
            if (clip.caption && !clip.caption->trimmed().isEmpty())
                return KVSupport::Graphemes::left(*clip.caption, captionLimit);
            break;
        }
    }
    return ReelFile::title(video);
}

QString AutoScheduler::cleanCaption(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][^<>]*>"));
    QString result = text;
    result.remove(tag);
    result.remove(QStringLiteral("**"));
    result.remove(QStringLiteral("__"));
    result.replace(QStringLiteral("->"), QStringLiteral("→"));
    result.replace(QStringLiteral("<-"), QStringLiteral("←"));
    result.replace(u'<', QStringLiteral("‹"));
    result.replace(u'>', QStringLiteral("›"));
    return result;
}

std::optional<QString> AutoScheduler::reelFile(const QString &key, const QString &workspace)
{
    const QStringList parts = key.split(u'/');
    if (parts.size() != 2 || !Recording::isSafeStem(parts[0]) || !Recording::isSafeStem(parts[1]))
        return std::nullopt;
    return workspace + QStringLiteral("/output/") + key;
}

bool AutoScheduler::isOnDisk(const QString &key, const SchedulerEnv &env)
{
    const std::optional<PostKey::Parts> parts = PostKey::parse(key);
    if (!parts) {
        const std::optional<QString> file = reelFile(key, env.workspace);
        return file && QFileInfo::exists(*file);
    }
    const std::optional<SocialPost> post = PostsStore::post(key, env.workspace);
    if (!post || post->status == SocialPost::Status::Rejected)
        return false;
    return !post->hasImage() || PostsStore::image(*post, parts->stem, env.workspace).has_value();
}

std::optional<QString> AutoScheduler::unreadablePostsFile(const QString &key, const QString &workspace)
{
    const std::optional<PostKey::Parts> parts = PostKey::parse(key);
    if (!parts || !Recording::isSafeStem(parts->stem))
        return std::nullopt;
    QFile file(PostsStore::postsPath(parts->stem, workspace));
    if (!file.exists())
        return std::nullopt;
    if (file.open(QIODevice::ReadOnly) && PostsFile::decode(file.readAll()))
        return std::nullopt;
    return QStringLiteral("jobs/") + parts->stem + QStringLiteral("/posts.json");
}

QString AutoScheduler::title(const QString &key, const SchedulerEnv &env)
{
    if (const std::optional<PostKey::Parts> parts = PostKey::parse(key)) {
        if (const std::optional<SocialPost> post = PostsStore::post(key, env.workspace)) {
            QString hook = post->hook.trimmed();
            if (KVSupport::Graphemes::count(hook) > hookLimit)
                hook = KVSupport::Graphemes::left(hook, hookLimit - 1) + QStringLiteral("…");
            return QStringLiteral("Post ") + parts->id + QStringLiteral(": ") + hook;
        }
    }
    return ReelFile::title(env.workspace + QStringLiteral("/output/") + key);
}

SchedulerEnv AutoScheduler::liveEnv(const QString &source)
{
    SchedulerEnv env;
    env.stateRoot = AppState::shared().root;
    env.workspace = Workspace::root();
    const WorkspaceSettings settings = WorkspaceSettings::read(env.workspace);
    env.settings = settings.settings;
    if (settings.unreadable)
        env.unreadableFiles.append(QStringLiteral("settings.json"));
    env.channels = AppState::shared().loadChannels();
    env.transport = std::make_shared<URLSessionPublisherTransport>();
    env.queueSource = std::make_shared<BufferQueueAPI>();
    env.now = QDateTime::currentDateTimeUtc();
    env.source = source;
    return env;
}
