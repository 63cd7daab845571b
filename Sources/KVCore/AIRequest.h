#pragma once

#include "AIError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The wire format of the maker's AI service: request bodies and the reading
// of replies. Pure rules, no input or output. Lengths counted in characters
// are grapheme clusters.
namespace AIRequest {

inline constexpr qsizetype maxPromptChars = 900000;
inline constexpr qsizetype maxExclude = 60;
inline constexpr qsizetype maxInstruction = 1000;
inline constexpr qsizetype maxBrandMessages = 60;
inline constexpr qsizetype maxBrandBytes = 60000;
inline constexpr qsizetype maxStyleChars = 4000;
inline constexpr qsizetype maxExcludeLineChars = 200;

// `Now` answers in the reply; `Batch` lets the service queue the search.
enum class Mode { Now, Batch };
QString rawValue(Mode mode);

struct PollState
{
    enum class Kind { Pending, Done, Failed };
    Kind kind = Kind::Pending;
    QString message{}; // only for Failed

    bool operator==(const PollState &) const = default;
};

struct BrandReply
{
    QString reply{};
    bool done = false;
    QString brandMd{};
    QString brandJson{};
    QString settingsJson{};

    bool operator==(const BrandReply &) const = default;
};

struct BrandMessage
{
    QString role{};
    QString content{};
};

// One shortlist clip as an exclude line sees it.
struct ExcludeClip
{
    QString id{};
    QString title{};
    double start = 0;
    double end = 0;
};

// The text trimmed of white space and line breaks, none when that is empty.
std::optional<QString> trimmedText(const std::optional<QString> &text);

// The search body: `auth` plus "writing_style", "recording", "prompt",
// "mode", "exclude", "instruction" and "appVersion" as each applies.
QJsonObject momentsBody(const QJsonObject &auth, const QString &recording, const QString &prompt,
                        const QStringList &exclude, const std::optional<QString> &instruction, Mode mode,
                        const std::optional<QString> &appVersion, const std::optional<QString> &writingStyle);

// The exclude lines of a shortlist.json; none for anything unreadable.
QStringList excludeLines(const std::optional<QByteArray> &shortlistData);
// `id: "title" m:ss-m:ss` for each of the first 60 clips.
QStringList excludeLines(const QList<ExcludeClip> &clips);

// The brand body: `auth` plus "messages" (user and assistant turns, trimmed
// from the second message on to 60 messages and 60,000 bytes) and
// "current" when given.
QJsonObject brandBody(const QJsonObject &auth, const QList<BrandMessage> &messages,
                      const std::optional<QJsonObject> &current);

// The clip finder's result file, {"structured_output": <result>}, from a
// search reply or a finished batch.
AIResult<QByteArray> finishFile(const QByteArray &reply);
// Anything unreadable is still pending.
PollState pollState(const QByteArray &reply);
AIResult<BrandReply> brandReply(const QByteArray &reply);
// Every top-level key of the interview but "channels" and "brandPhoto"
// replaces the existing one; "interviewComplete" becomes true.
QJsonObject mergeSettings(const QJsonObject &existing, const QJsonObject &interview);

} // namespace AIRequest
