#include "RenderCatchUp.h"

#include "ClipID.h"

#include <QRegularExpression>

namespace RenderCatchUp {

namespace {

QSet<QString> normalizedSet(const QSet<QString> &ids)
{
    QSet<QString> result;
    for (const QString &id : ids)
        result.insert(ClipID::normalized(id));
    return result;
}

} // namespace

std::optional<QStringList> ids(const QString &message)
{
    if (!message.startsWith(renderPrefix))
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[, ]"));
    QStringList result;
    for (const QString &piece : message.mid(renderPrefix.size()).split(separators, Qt::SkipEmptyParts)) {
        const QString id = ClipID::normalized(piece);
        if (!id.isEmpty())
            result.append(id);
    }
    return result;
}

QStringList pending(const QList<Message> &messages, const QSet<QString> &shortlistIDs, const QSet<QString> &rendered,
                    const QDateTime &now, qint64 maxAgeSeconds)
{
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->role != QStringLiteral("user") || !it->text.startsWith(renderPrefix))
            continue;
        if (it->date.msecsTo(now) > maxAgeSeconds * 1000)
            return {};
        const QSet<QString> inShortlist = normalizedSet(shortlistIDs);
        const QSet<QString> done = normalizedSet(rendered);
        QStringList result;
        for (const QString &id : ids(it->text).value_or(QStringList()))
            if (inShortlist.contains(id) && !done.contains(id))
                result.append(id);
        return result;
    }
    return {};
}

} // namespace RenderCatchUp
