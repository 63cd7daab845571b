#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// One chat bubble as the chat views show it: the user's words or the
// assistant's Markdown, with an optional label above an assistant line.
struct ChatLine
{
    QString id{}; // identity within one transcript
    bool fromUser = false;
    QString text{};
    std::optional<QString> note{};

    bool operator==(const ChatLine &) const = default;

    // The views' form: {"id", "fromUser", "text", "note"} ("note" left out
    // when absent), and back; missing keys read as their defaults.
    QVariantMap toMap() const;
    static ChatLine fromMap(const QVariantMap &map);
    static QVariantList toList(const QList<ChatLine> &lines);
    static QList<ChatLine> fromList(const QVariantList &list);
};
