#include "Publishing/PublishJob.h"

#include "Descriptor.h"
#include "Graphemes.h"
#include "State/AppState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QSet<QString> &allowedKeys()
{
    static const QSet<QString> keys{u"video"_s, u"caption"_s, u"when"_s, u"draft"_s, u"channels"_s};
    return keys;
}

// The real path of a folder, every symbolic link resolved.
std::optional<QString> realPath(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

using KVSupport::Descriptor;

// The path the system gives for an open file.
std::optional<QString> openFilePath(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer))
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, length));
}

bool writeAll(int fd, const char *data, ssize_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 1)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// Streams `source` into `target`; the number of bytes, or none on a failed
// read or write or past the size limit.
std::optional<qint64> copy(int source, int target)
{
    QByteArray buffer(PublishJob::copyChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return total;
        total += got;
        if (total > PublishJob::maximumVideoBytes || !writeAll(target, buffer.constData(), got))
            return std::nullopt;
    }
}

} // namespace

std::optional<QString> PublishJob::capture(const QString &video, const QString &outputDir, const QString &tmpDir)
{
    const qsizetype slash = video.lastIndexOf(u'/');
    const QString name = video.mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    const QString folder = slash < 0 ? u"."_s : slash == 0 ? u"/"_s : video.left(slash);
    const std::optional<QString> realFolder = realPath(folder);
    const std::optional<QString> realOutput = realPath(outputDir);
    if (!realFolder || !realOutput)
        return std::nullopt;

    const QString sourcePath = (realFolder == u"/" ? QString() : *realFolder) + u'/' + name;
    // Non-blocking, so that a FIFO or device in the file's place never stalls
    // the open; no-follow, so a link in the last component is refused.
    Descriptor source(
        ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (source.get() < 0)
        return std::nullopt;
    struct stat status
    {
    };
    if (::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_size < 1 ||
        status.st_size > maximumVideoBytes)
        return std::nullopt;
    const std::optional<QString> opened = openFilePath(source.get());
    if (!opened || !opened->startsWith(*realOutput + u'/') || !opened->toLower().endsWith(u".mp4"))
        return std::nullopt;
    const int flags = ::fcntl(source.get(), F_GETFL);
    if (flags < 0 || ::fcntl(source.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::nullopt;

    if (AppState::ensurePrivateDir(tmpDir))
        return std::nullopt;
    const QString copyPath = tmpDir + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".mp4"_s;
    const QByteArray copyName = QFile::encodeName(copyPath);
    Descriptor target(::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.get() < 0)
        return std::nullopt;
    const std::optional<qint64> copied = copy(source.get(), target.get());
    const bool closed = target.close();
    if (!copied || !closed || *copied == 0) {
        ::unlink(copyName.constData());
        return std::nullopt;
    }
    return copyPath;
}

PublishJob::Validated PublishJob::validate(const QByteArray &data, const QString &root, const QString &outputDir,
                                           const QList<Channel> &allowedChannels, const QString &tmpDir,
                                           const Scheduler &scheduler, const QDateTime &now)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return InvalidJobReason::notJSONObject;
    const QJsonObject object = document.object();
    for (const QString &key : object.keys()) {
        if (!allowedKeys().contains(key))
            return InvalidJobReason::unknownField;
    }

    const QJsonValue videoValue = object.value(u"video");
    const QString videoText = videoValue.toString();
    if (!videoValue.isString() || videoText.isEmpty() || videoText.contains(QChar(0)))
        return InvalidJobReason::badVideo;

    const QJsonValue captionValue = object.value(u"caption");
    if (!captionValue.isString())
        return InvalidJobReason::badCaption;
    const QString caption = captionValue.toString();
    if (caption.trimmed().isEmpty() || KVSupport::Graphemes::count(caption) > maximumCaptionCharacters)
        return InvalidJobReason::badCaption;

    When when;
    if (object.contains(u"when")) {
        const QJsonValue value = object.value(u"when");
        if (!value.isString())
            return InvalidJobReason::badWhen;
        if (value.toString() != u"auto") {
            const Scheduler::Timed timed = scheduler.parseWhen(value.toString(), now);
            if (const auto *failure = std::get_if<Scheduler::Failure>(&timed)) {
                return *failure == Scheduler::Failure::whenBeyondTemporaryHosting
                           ? InvalidJobReason::whenBeyondTemporaryHosting
                           : InvalidJobReason::badWhen;
            }
            when = std::get<QDateTime>(timed);
        }
    }

    bool draft = false;
    if (object.contains(u"draft")) {
        if (!object.value(u"draft").isBool())
            return InvalidJobReason::badDraft;
        draft = object.value(u"draft").toBool();
    }

    if (allowedChannels.isEmpty())
        return InvalidJobReason::noChannels;
    QList<Channel> channels = allowedChannels;
    if (object.contains(u"channels")) {
        const QJsonValue value = object.value(u"channels");
        if (!value.isArray() || value.toArray().isEmpty())
            return InvalidJobReason::badChannels;
        QHash<QString, Channel> byID;
        for (const Channel &channel : allowedChannels) {
            if (!byID.contains(channel.id))
                byID.insert(channel.id, channel);
        }
        channels.clear();
        QSet<QString> seen;
        for (const QJsonValue &item : value.toArray()) {
            const QString id = item.toString();
            if (!item.isString() || seen.contains(id) || !byID.contains(id))
                return InvalidJobReason::badChannels;
            seen.insert(id);
            channels.append(byID.value(id));
        }
    }

    const QString videoPath = videoText.startsWith(u'/') ? videoText : root + u'/' + videoText;
    const std::optional<QString> copy = capture(videoPath, outputDir, tmpDir);
    if (!copy)
        return InvalidJobReason::badVideo;
    return PublishJob{.video = *copy, .caption = caption, .when = when, .draft = draft, .channels = channels};
}

void PublishJob::discard() const
{
    QFile::remove(video);
}
