#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Reels approved in a chat with a "RENDER_APPROVED " message that still
// have to be rendered: read once per queue file when the queue starts.
namespace RenderCatchUp {

inline const QString renderPrefix = QStringLiteral("RENDER_APPROVED ");

// One chat message as the catch-up reads it.
struct Message
{
    QString role; // "user" for the user's own messages
    QString text;
    QDateTime date;
};

// The upper-cased ids after the prefix (cut at commas and blanks), repeats
// kept; none when the text is no approval message.
std::optional<QStringList> ids(const QString &message);

// The ids of the chat's last user approval, when it is at most `maxAge`
// seconds old, that are in the shortlist and have no reel yet. Ids are
// compared upper-cased: the shortlist keeps them as the search wrote them.
QStringList pending(const QList<Message> &messages, const QSet<QString> &shortlistIDs, const QSet<QString> &rendered,
                    const QDateTime &now, qint64 maxAgeSeconds);

} // namespace RenderCatchUp
