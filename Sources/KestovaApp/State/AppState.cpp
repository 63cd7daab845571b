#include "State/AppState.h"

#include "JsonWriter.h"
#include "State/AppSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <sys/stat.h>

AppState AppState::shared()
{
    return AppState{.root = AppSupport::base() + QStringLiteral("/Kestova Content System/state")};
}

std::optional<KVSupport::PrivateFile::Error> AppState::ensurePrivateDir(const QString &folder)
{
    return KVSupport::PrivateFile::ensureDir(folder);
}

std::optional<KVSupport::PrivateFile::Error> AppState::writePrivate(const QByteArray &data, const QString &path)
{
    return KVSupport::PrivateFile::write(data, path);
}

std::optional<KVSupport::PrivateFile::Error> AppState::emptyFolder(const QString &folder)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return errno == ENOENT ? std::nullopt
                               : std::optional(KVSupport::PrivateFile::Error{
                                     .code = errno, .message = folder + QStringLiteral(" can't be read")});
    if (S_ISLNK(status.st_mode))
        return KVSupport::PrivateFile::Error{.code = ELOOP,
                                             .message = folder + QStringLiteral(" is a symbolic link, not a folder")};
    if (!S_ISDIR(status.st_mode))
        return KVSupport::PrivateFile::Error{.code = ENOTDIR, .message = folder + QStringLiteral(" is not a folder")};
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    return std::nullopt;
}

QList<PublishChannel> AppState::loadChannels() const
{
    QFile file(root + QStringLiteral("/channels.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeChannels(file.readAll()).value_or(QList<PublishChannel>());
}

std::optional<QList<PublishChannel>> AppState::decodeChannels(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    QList<PublishChannel> channels;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        const QString id = object.value(u"id").toString();
        if (id.isEmpty())
            continue;
        const QJsonValue name = object.value(u"name");
        channels.append(PublishChannel{
            .id = id,
            .service = object.value(u"service").toString(),
            .name = name.isString() ? name.toString() : id,
        });
    }
    return channels;
}

std::optional<KVSupport::PrivateFile::Error> AppState::saveChannels(const QList<PublishChannel> &channels) const
{
    QJsonArray array;
    for (const PublishChannel &channel : channels) {
        array.append(QJsonObject{
            {QStringLiteral("id"), channel.id},
            {QStringLiteral("service"), channel.service},
            {QStringLiteral("name"), channel.name},
        });
    }
    return writePrivate(KVSupport::JsonWriter::write(array, KVSupport::JsonWriter::prettySorted(true)),
                        root + QStringLiteral("/channels.json"));
}
