#include "ChatLine.h"

QVariantMap ChatLine::toMap() const
{
    QVariantMap map{{QStringLiteral("id"), id}, {QStringLiteral("fromUser"), fromUser}, {QStringLiteral("text"), text}};
    if (note)
        map.insert(QStringLiteral("note"), *note);
    return map;
}

ChatLine ChatLine::fromMap(const QVariantMap &map)
{
    const QVariant note = map.value(QStringLiteral("note"));
    return {.id = map.value(QStringLiteral("id")).toString(),
            .fromUser = map.value(QStringLiteral("fromUser")).toBool(),
            .text = map.value(QStringLiteral("text")).toString(),
            .note = note.isValid() && !note.isNull() ? std::optional(note.toString()) : std::nullopt};
}

QVariantList ChatLine::toList(const QList<ChatLine> &lines)
{
    QVariantList list;
    list.reserve(lines.size());
    for (const ChatLine &line : lines)
        list.append(line.toMap());
    return list;
}

QList<ChatLine> ChatLine::fromList(const QVariantList &list)
{
    QList<ChatLine> lines;
    lines.reserve(list.size());
    for (const QVariant &item : list)
        lines.append(fromMap(item.toMap()));
    return lines;
}
