#include "ShortlistLinks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ShortlistLinks {

namespace {

// Blanks and tabs only: a line break is part of the id.
QString trimmedID(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toUpper();
}

} // namespace

QMap<QString, QString> replaces(const QByteArray &shortlistData)
{
    const QJsonDocument document = QJsonDocument::fromJson(shortlistData);
    const QJsonValue clips = document.object().value(u"clips");
    if (!document.isObject() || !clips.isArray())
        return {};
    QMap<QString, QString> links;
    for (const QJsonValue &clip : clips.toArray()) {
        const QJsonValue id = clip.toObject().value(u"id");
        if (!id.isString())
            continue;
        const QString newID = trimmedID(id.toString());
        const QJsonValue replaced = clip.toObject().value(u"replaces");
        if (newID.isEmpty() || !replaced.isString())
            continue;
        const QString oldID = trimmedID(replaced.toString());
        if (oldID.isEmpty() || oldID == newID)
            continue;
        links.insert(newID, oldID);
    }
    return links;
}

} // namespace ShortlistLinks
