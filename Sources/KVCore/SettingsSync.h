#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of keeping the user's settings files in step with their
// account: which files take part, how secret-looking keys are stripped
// before they leave the computer, the fingerprint that tells whether a set
// of files changed, the shape in which files travel, whether a pass pushes,
// pulls or does nothing, and the date format of the exchange. Pure: every
// input, the files' contents included, is passed in.
namespace SettingsSync {

// Sync path (a relative path with "/" separators, the same on every
// computer) to the file's whole text.
using Files = QMap<QString, QString>;

inline constexpr int schema = 1;
// Relative to the workspace, in this order.
inline const QStringList workspaceFiles{QStringLiteral("brand.md"),      QStringLiteral("brand.json"),
                                        QStringLiteral("editing.md"),    QStringLiteral("editing.json"),
                                        QStringLiteral("settings.json"), QStringLiteral("writing-style.md")};
// autoschedule.json of the state folder; the prefix exists only here.
inline const QString autoscheduleKey = QStringLiteral("state/autoschedule.json");
inline const QString templatesPrefix = QStringLiteral("templates/");

enum class Action { None, Push, Pull };

bool isSyncable(const QString &path);
bool isSecretKey(const QString &key);

// A JSON text (fragments allowed) without its secret-named keys, at every
// depth, in the one layout of synced JSON (pretty, keys sorted, "/"
// escaped); nothing when the text is not JSON.
std::optional<QString> scrubJson(const QString &text);
// scrubJson, or the text unchanged when it is not JSON.
QString scrub(const QString &text);

// Only syncable paths; JSON files scrubbed. A ".json" file that is not JSON
// is left out: its text could hold anything, secrets included.
Files sanitize(const Files &files);

// `remote` with the secret-named members of `local` put back where it has
// none of that name, at the same paths (list elements by their place): a
// pull must not lose what only this computer keeps. Where the two hold a
// member in different shapes (a text in place of an object) and ours holds
// secrets, ours is kept whole.
QJsonValue restoreSecrets(const QJsonValue &local, const QJsonValue &remote);

// 64 lower-case hex digits of SHA-256 over each path and text in path order.
QString fingerprint(const Files &files);

// {"schema": 1, "files": sanitize(files)}.
QJsonObject payload(const Files &files);

// The sanitised files a payload carries; nothing unless `data` is an object
// whose "files" is an object. Entries that are not text are dropped.
std::optional<Files> files(const QJsonValue &data);

// What a sync pass does. A missing `localModifiedAt` counts as the distant
// past. Without set-up nothing is pushed and any server copy is taken; when
// both sides changed, the newer wins and a tie goes to the server.
Action decide(const std::optional<QDateTime> &remoteUpdatedAt, bool localHasSetup,
              const std::optional<QDateTime> &lastSyncedAt, bool localChanged,
              const std::optional<QDateTime> &localModifiedAt);

// ISO 8601 internet date-time, with or without a fraction.
std::optional<QDateTime> parseDate(const std::optional<QString> &text);
// UTC with milliseconds: "2025-03-01T09:30:00.000Z".
QString formatDate(const QDateTime &date);

} // namespace SettingsSync
