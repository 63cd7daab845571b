#pragma once

#include "ChatRecord.h"
#include "RunStatus.h"

#include <QString>
#include <QStringList>

#include <optional>

// The Model's pure answers about one recording: why no new run may start,
// the newest reply and the warning the detail pane shows, and which
// recording stays selected. Absent inputs are null pointers.
namespace ModelRules {

// The warning sign and its variation selector, then a blank: how every
// failure note of a run begins.
QString warningPrefix();

// The first rule that applies: a run status of the recording (by kind),
// an in-flight mark of its chat when there is no run status, a queued or
// running transcription; else none.
std::optional<QString> blockReason(const RunStatus *run, const ChatRecord *chat, bool transcriptionActive);

// The text of the newest assistant message.
std::optional<QString> lastReply(const ChatRecord *chat);

// The newest message when it is an assistant note beginning with the
// warning sign, without the sign, its selector and blanks; a note that holds
// raw service output ("{" or "stop_reason") reads as a general sentence.
std::optional<QString> lastWarning(const ChatRecord *chat);

// A search that the AI service failed, while its warning is the newest
// message: the failure the warning keeps, and what the user asked for, the
// newest user message before it (a search's request is the last thing the
// user can write until it ends).
struct FailedSearch
{
    AIError error;
    QString request;

    bool operator==(const FailedSearch &) const = default;
};
std::optional<FailedSearch> failedSearch(const ChatRecord *chat);

// `selected` while it is one of `urls` (newest first), else the first of
// them, else none.
std::optional<QString> reconcileSelection(const std::optional<QString> &selected, const QStringList &urls);

} // namespace ModelRules
