#pragma once

#include "ChatRecord.h"

#include <QHash>
#include <QString>

// One JSON file per recording's chat, state/chats/<stem>.json. Reads and
// writes whole records only; main thread.
class ChatStore
{
public:
    explicit ChatStore(QString dir) : m_dir(std::move(dir)) {}

    // The chats folder of the state folder.
    static ChatStore shared();

    QString dir() const { return m_dir; }

    // Every readable chat file of the folder (hidden ones included) by stem:
    // names ending in ".json" exactly. A missing folder, an unreadable or
    // undecodable file reads as nothing; nothing is logged or touched.
    // `everyFileRead` (when given) tells whether no chat file was skipped.
    QHash<QString, ChatRecord> loadAll(bool *everyFileRead = nullptr) const;

    // Replaces <stem>.json whole, crash-safely (0600 file in a 0700 folder).
    // A file there that does not decode is first set aside (never
    // overwritten; when that fails nothing is written). A stem that is not
    // one safe file name is refused; every failure is dropped: the caller's
    // in-memory record stays the truth.
    void save(const ChatRecord &record, const QString &stem) const;

private:
    QString m_dir;
};
