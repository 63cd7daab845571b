#include "State/ChatStore.h"

#include "Recording.h"
#include "State/AppState.h"

#include "DamagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ChatStore ChatStore::shared()
{
    return ChatStore(AppState::shared().root + QStringLiteral("/chats"));
}

QHash<QString, ChatRecord> ChatStore::loadAll(bool *everyFileRead) const
{
    QHash<QString, ChatRecord> chats;
    bool complete = true;
    const QDir folder(m_dir);
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    const QString extension = QStringLiteral(".json");
    for (const QString &name : names) {
        if (!name.endsWith(extension, Qt::CaseSensitive) || name.size() == extension.size())
            continue;
        QFile file(folder.filePath(name));
        std::optional<ChatRecord> record;
        if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly))
            record = ChatRecord::decode(file.readAll());
        if (record)
            chats.insert(name.chopped(extension.size()), std::move(*record));
        else
            complete = false;
    }
    if (everyFileRead)
        *everyFileRead = complete;
    return chats;
}

void ChatStore::save(const ChatRecord &record, const QString &stem) const
{
    if (!Recording::isSafeStem(stem))
        return;
    const QString path = m_dir + u'/' + stem + QStringLiteral(".json");
    // The loaded chats left out a file that does not decode, so the record
    // saved here starts without what it held: it is kept beside it.
    QFile existing(path);
    if (existing.exists()) {
        const bool decodes = existing.open(QIODevice::ReadOnly) && ChatRecord::decode(existing.readAll()).has_value();
        existing.close();
        if (!decodes && KVSupport::DamagedFile::setAside(path, QDateTime::currentDateTimeUtc()).error)
            return;
    }
    (void)AppState::writePrivate(record.encode(), path);
}
