#include "ModelRules.h"

#include <iterator>

namespace {

constexpr char16_t warningSign = u'\u26A0';
constexpr char16_t variationSelector = u'\uFE0F';

QString wrappingUp()
{
    return QStringLiteral("A previous run for this recording is still being wrapped up.");
}

QString transcribing()
{
    return QStringLiteral("This call is still being transcribed.");
}

} // namespace

namespace ModelRules {

QString warningPrefix()
{
    return QString(QChar(warningSign)) + QChar(variationSelector) + u' ';
}

std::optional<QString> blockReason(const RunStatus *run, const ChatRecord *chat, bool transcriptionActive)
{
    if (run) {
        switch (run->kind) {
        case RunStatus::Kind::transcribing:
            return transcribing();
        case RunStatus::Kind::searching:
            return QStringLiteral("Already discovering content in this recording.");
        case RunStatus::Kind::recovering:
            return wrappingUp();
        }
    }
    if (chat && chat->inFlight)
        return wrappingUp();
    if (transcriptionActive)
        return transcribing();
    return std::nullopt;
}

std::optional<QString> lastReply(const ChatRecord *chat)
{
    if (!chat)
        return std::nullopt;
    for (auto it = chat->messages.crbegin(); it != chat->messages.crend(); ++it) {
        if (it->role == QStringLiteral("assistant"))
            return it->text;
    }
    return std::nullopt;
}

std::optional<QString> lastWarning(const ChatRecord *chat)
{
    if (!chat || chat->messages.isEmpty() || chat->messages.constLast().role != QStringLiteral("assistant"))
        return std::nullopt;
    const QString text = chat->messages.constLast().text.trimmed();
    if (!text.startsWith(QString(QChar(warningSign)) + QChar(variationSelector)))
        return std::nullopt;
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == QChar(warningSign) || text.at(start) == QChar(variationSelector) ||
                                   text.at(start).isSpace()))
        ++start;
    const QString rest = text.mid(start);
    if (rest.contains(u'{') || rest.contains(QStringLiteral("stop_reason")))
        return QStringLiteral("Something went wrong on the last run. Try again.");
    return rest;
}

std::optional<FailedSearch> failedSearch(const ChatRecord *chat)
{
    if (!lastWarning(chat) || !chat->messages.constLast().failure)
        return std::nullopt;
    for (auto it = std::next(chat->messages.crbegin()); it != chat->messages.crend(); ++it) {
        if (it->role == QStringLiteral("user"))
            return FailedSearch{.error = *chat->messages.constLast().failure, .request = it->text};
    }
    return std::nullopt;
}

std::optional<QString> reconcileSelection(const std::optional<QString> &selected, const QStringList &urls)
{
    if (selected && urls.contains(*selected))
        return selected;
    if (urls.isEmpty())
        return std::nullopt;
    return urls.constFirst();
}

} // namespace ModelRules
