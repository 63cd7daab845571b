#pragma once

#include "PublishChannel.h"

#include "PrivateFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The private state folder and its two rules for private files: folders for
// the owner only (0700), files written crash-safely with mode 0600.
struct AppState
{
    QString root;

    // AppSupport::base() + "/Kestova Content System/state", computed at every
    // call.
    static AppState shared();

    static std::optional<KVSupport::PrivateFile::Error> ensurePrivateDir(const QString &folder);
    static std::optional<KVSupport::PrivateFile::Error> writePrivate(const QByteArray &data, const QString &path);
    // Removes everything inside a private scratch folder (state/tmp),
    // following no link: a `folder` that is itself a symbolic link is refused
    // and left as it is, with what it points to; links inside it are removed
    // as links. A missing folder is already empty.
    static std::optional<KVSupport::PrivateFile::Error> emptyFolder(const QString &folder);

    // The saved Buffer channels of root/channels.json in file order; every
    // problem with the file reads as an empty list.
    QList<PublishChannel> loadChannels() const;
    // The list channels.json holds; nothing when the bytes are not a JSON
    // array of objects.
    static std::optional<QList<PublishChannel>> decodeChannels(const QByteArray &bytes);
    std::optional<KVSupport::PrivateFile::Error> saveChannels(const QList<PublishChannel> &channels) const;
};
