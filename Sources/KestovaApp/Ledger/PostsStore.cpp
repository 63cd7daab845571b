#include "Ledger/PostsStore.h"

#include "Ledger/FileLock.h"
#include "Ledger/ImagePostSettings.h"
#include "SaveFile.h"

#include "DamagedFile.h"
#include "PostKey.h"
#include "Recording.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

QString jobFolder(const QString &stem, const QString &workspace)
{
    return workspace + QStringLiteral("/jobs/") + stem;
}

// One plain file name: not empty, "." or "..", without "/" or NUL.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

std::optional<PostsFile> readFile(const QString &stem, const QString &workspace)
{
    return PostsStore::read(stem, workspace).file;
}

// The write itself; the caller holds the posts lock. Why it failed, or
// nothing.
std::optional<QString> writeLocked(const PostsFile &file, const QString &workspace)
{
    const std::optional<QByteArray> bytes = file.encoded();
    if (!bytes)
        return QStringLiteral("the posts can't be written as JSON");
    if (const auto failure = KVSupport::SaveFile::write(PostsStore::postsPath(file.stem, workspace), *bytes))
        return QStringLiteral("posts.json can't be written (%1)").arg(failure->message);
    Q_EMIT PostsNotifier::shared().postsChanged(file.stem);
    return std::nullopt;
}

// The posts lock of a job folder that exists; nothing is created besides
// the lock file.
std::optional<FileLock> lockJob(const QString &stem, const QString &workspace)
{
    if (!Recording::isSafeStem(stem) || !QFileInfo(jobFolder(stem, workspace)).isDir())
        return std::nullopt;
    FileLock lock = FileLock::lockInFolder(PostsStore::lockPath(stem, workspace));
    if (!lock)
        return std::nullopt;
    return lock;
}

} // namespace

PostsNotifier &PostsNotifier::shared()
{
    static PostsNotifier notifier;
    return notifier;
}

namespace PostsStore {

QString postsPath(const QString &stem, const QString &workspace)
{
    return jobFolder(stem, workspace) + QStringLiteral("/posts.json");
}

QString lockPath(const QString &stem, const QString &workspace)
{
    return jobFolder(stem, workspace) + QStringLiteral("/.posts.lock");
}

QString displayPath(const QString &stem)
{
    return QStringLiteral("jobs/") + stem + QStringLiteral("/posts.json");
}

QString unreadableSentence(const QString &stem)
{
    return KVSupport::DamagedFile::unreadableSentence(displayPath(stem));
}

Read read(const QString &stem, const QString &workspace)
{
    if (!Recording::isSafeStem(stem))
        return {};
    QFile file(postsPath(stem, workspace));
    Read result;
    if (file.exists()) {
        std::optional<PostsFile> decoded;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError)
                decoded = PostsFile::decode(bytes);
        }
        result = decoded ? Read{.state = Read::State::read, .file = std::move(decoded)}
                         : Read{.state = Read::State::unreadable, .file = std::nullopt};
    }
    Q_EMIT PostsNotifier::shared().postsReadable(stem, result.state != Read::State::unreadable);
    return result;
}

std::optional<SocialPost> post(const QString &key, const QString &workspace)
{
    const std::optional<PostKey::Parts> parts = PostKey::parse(key);
    if (!parts || !Recording::isSafeStem(parts->stem))
        return std::nullopt;
    const std::optional<PostsFile> file = readFile(parts->stem, workspace);
    if (!file)
        return std::nullopt;
    for (const SocialPost &candidate : file->posts) {
        if (candidate.id == parts->id)
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> image(const SocialPost &post, const QString &stem, const QString &workspace)
{
    if (!post.image || !isPlainFileName(*post.image) || !Recording::isSafeStem(stem))
        return std::nullopt;
    const QString path = jobFolder(stem, workspace) + QStringLiteral("/posts/") + *post.image;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

bool save(const PostsFile &file, const QString &workspace)
{
    const std::optional<FileLock> lock = lockJob(file.stem, workspace);
    return lock && !writeLocked(file, workspace);
}

Updated update(const QString &stem, const QString &id, const QString &workspace, const Change &change)
{
    using Kind = Updated::Kind;
    const QString path = postsPath(stem, workspace);
    if (!Recording::isSafeStem(stem) || !QFileInfo(path).isFile())
        return {Kind::missing, QStringLiteral("posts.json is missing")};
    const std::optional<FileLock> lock = lockJob(stem, workspace);
    if (!lock)
        return {Kind::writeFailed, QStringLiteral("posts.json is locked")};
    std::optional<PostsFile> file = readFile(stem, workspace);
    if (!QFileInfo(path).isFile())
        return {Kind::missing, QStringLiteral("posts.json is missing")};
    // A file that names another recording would be written over that one's posts.
    if (!file || file->stem != stem)
        return {Kind::unreadable, unreadableSentence(stem)};
    for (SocialPost &candidate : file->posts) {
        if (candidate.id == id) {
            change(candidate);
            if (std::optional<QString> failure = writeLocked(*file, workspace))
                return {Kind::writeFailed, *failure};
            return {};
        }
    }
    return {Kind::noSuchPost, QStringLiteral("the post is no longer in posts.json")};
}

Command imageCommand(const QString &stem, const QString &id, const QString &templateName, const QString &size,
                     bool audioOnly, const QString &workspace)
{
    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("15"),
                          workspace + QStringLiteral("/pipeline/venv/bin/python"),
                          workspace + QStringLiteral("/pipeline/post_image.py"),
                          QStringLiteral("--job"),
                          jobFolder(stem, workspace),
                          QStringLiteral("--post"),
                          id,
                          QStringLiteral("--template"),
                          templateName,
                          QStringLiteral("--size"),
                          size};
    if (audioOnly)
        arguments.append(QStringLiteral("--audio-only"));
    return {QStringLiteral("/usr/bin/nice"), arguments, workspace};
}

std::variant<PostImageQueue::Ticket, PipelineRunner::Failure>
renderImage(const QString &stem, const QString &id, const QString &templateName, const QString &size, bool audioOnly,
            PostImageQueue::Done done, const QString &workspace)
{
    if (!ImageTemplates::fromRaw(templateName))
        return PipelineRunner::Failure{QStringLiteral("There is no image template named “%1”.").arg(templateName)};
    if (!ImagePostSettings::sizes().contains(size))
        return PipelineRunner::Failure{QStringLiteral("%1 is not an image size this app makes.").arg(size)};
    if (!Recording::isSafeStem(stem))
        return PipelineRunner::Failure{QStringLiteral("This recording's name can't be used for a picture.")};
    const Command command = imageCommand(stem, id, templateName, size, audioOnly, workspace);
    return PostImageQueue::shared().enqueue(
        [command]() -> std::optional<PipelineRunner::Failure> {
            auto result = PipelineRunner::exec(command.executable, command.arguments, command.workingFolder);
            if (const auto *failure = std::get_if<PipelineRunner::Failure>(&result))
                return *failure;
            return std::nullopt;
        },
        std::move(done));
}

} // namespace PostsStore
