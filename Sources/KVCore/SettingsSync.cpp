#include "SettingsSync.h"

#include "InternetDate.h"
#include "JsonWriter.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace SettingsSync {

namespace {

const QString customPrefix = QStringLiteral("templates/custom-");
const QString jsonSuffix = QStringLiteral(".json");

// The words of a key, lower-cased: split at separators and at camelCase
// boundaries ("apiToken", "APIToken" and "api_token" all give api, token).
QStringList words(const QString &key)
{
    QStringList found;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty())
            found.append(current.toLower());
        current.clear();
    };
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            flush();
            continue;
        }
        if (c.isUpper() && !current.isEmpty()) {
            const QChar previous = key.at(i - 1);
            const bool nextLower = i + 1 < key.size() && key.at(i + 1).isLower();
            if (previous.isLower() || previous.isDigit() || (previous.isUpper() && nextLower))
                flush();
        }
        current.append(c);
    }
    flush();
    return found;
}

QJsonValue clean(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject kept;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!isSecretKey(it.key()))
                kept.insert(it.key(), clean(it.value()));
        }
        return kept;
    }
    if (value.isArray()) {
        QJsonArray kept;
        for (const QJsonValue &element : value.toArray())
            kept.append(clean(element));
        return kept;
    }
    return value;
}

// Whether a secret-named key stands anywhere inside `value`.
bool holdsSecrets(const QJsonValue &value)
{
    if (value.isArray()) {
        const QJsonArray elements = value.toArray();
        return std::any_of(elements.begin(), elements.end(), [](const QJsonValue &e) { return holdsSecrets(e); });
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretKey(it.key()) || holdsSecrets(it.value()))
            return true;
    }
    return false;
}

// JSON text with fragments: wrapped in a one-element array.
std::optional<QJsonValue> parseFragment(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("\n]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

} // namespace

bool isSyncable(const QString &path)
{
    if (workspaceFiles.contains(path) || path == autoscheduleKey)
        return true;
    if (!path.startsWith(customPrefix) || !path.endsWith(jsonSuffix))
        return false;
    const QStringView middle = QStringView(path).mid(customPrefix.size(), path.size() - customPrefix.size() - 5);
    if (middle.isEmpty() || middle.size() > 4)
        return false;
    return std::all_of(middle.begin(), middle.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isSecretKey(const QString &key)
{
    QString n = key.toLower();
    n.remove(u'-').remove(u'_').remove(u'.').remove(u' ');
    static const QStringList secretWords{
        QStringLiteral("apikey"),    QStringLiteral("license"),      QStringLiteral("secret"),
        QStringLiteral("password"),  QStringLiteral("refreshtoken"), QStringLiteral("accesstoken"),
        QStringLiteral("authtoken"), QStringLiteral("bearer"),       QStringLiteral("privatekey")};
    for (const QString &word : secretWords) {
        if (n.contains(word))
            return true;
    }
    if (n.contains(u"buffer"))
        return n.contains(u"key") || n.contains(u"token");
    // Names that hold a secret only as a whole word: "sessionToken" and
    // "id_token" are secret, "tokenizer" is not.
    static const QStringList wholeWords{QStringLiteral("token"), QStringLiteral("credential"),
                                        QStringLiteral("credentials"), QStringLiteral("passwd")};
    const QStringList parts = words(key);
    return std::any_of(parts.begin(), parts.end(), [](const QString &part) { return wholeWords.contains(part); });
}

std::optional<QString> scrubJson(const QString &text)
{
    const std::optional<QJsonValue> parsed = parseFragment(text);
    if (!parsed)
        return std::nullopt;
    const QByteArray written = KVSupport::JsonWriter::write(clean(*parsed), KVSupport::JsonWriter::prettySorted(true));
    return QString::fromUtf8(written);
}

QString scrub(const QString &text)
{
    return scrubJson(text).value_or(text);
}

Files sanitize(const Files &files)
{
    Files kept;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!isSyncable(it.key()))
            continue;
        if (!it.key().endsWith(jsonSuffix)) {
            kept.insert(it.key(), it.value());
        } else if (const std::optional<QString> scrubbed = scrubJson(it.value())) {
            kept.insert(it.key(), *scrubbed);
        }
    }
    return kept;
}

QJsonValue restoreSecrets(const QJsonValue &local, const QJsonValue &remote)
{
    if (local.isArray() && remote.isArray()) {
        // Element by element: a list the server shortened keeps no element
        // of ours beyond its end.
        const QJsonArray mine = local.toArray();
        QJsonArray merged = remote.toArray();
        for (qsizetype i = 0; i < merged.size() && i < mine.size(); ++i)
            merged[i] = restoreSecrets(mine.at(i), merged.at(i));
        return merged;
    }
    if (!local.isObject() || !remote.isObject())
        return remote;
    const QJsonObject mine = local.toObject();
    QJsonObject merged = remote.toObject();
    for (auto it = mine.begin(); it != mine.end(); ++it) {
        if (!merged.contains(it.key())) {
            if (isSecretKey(it.key()))
                merged.insert(it.key(), it.value());
            continue;
        }
        const QJsonValue theirs = merged.value(it.key());
        const bool sameShape = (it.value().isObject() && theirs.isObject()) ||
                               (it.value().isArray() && theirs.isArray());
        if (sameShape)
            merged.insert(it.key(), restoreSecrets(it.value(), theirs));
        else if (holdsSecrets(it.value()))
            merged.insert(it.key(), it.value()); // the other shape would lose what only this computer keeps
    }
    return merged;
}

QString fingerprint(const Files &files)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char zero = 0;
    for (auto it = files.begin(); it != files.end(); ++it) { // QMap: paths ascending
        hash.addData(it.key().toUtf8());
        hash.addData(QByteArrayView(&zero, 1));
        hash.addData(it.value().toUtf8());
        hash.addData(QByteArrayView(&zero, 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QJsonObject payload(const Files &files)
{
    QJsonObject map;
    const Files clean = sanitize(files);
    for (auto it = clean.begin(); it != clean.end(); ++it)
        map.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("schema"), schema}, {QStringLiteral("files"), map}};
}

std::optional<Files> files(const QJsonValue &data)
{
    if (!data.isObject() || !data.toObject().value(u"files").isObject())
        return std::nullopt;
    const QJsonObject map = data.toObject().value(u"files").toObject();
    Files texts;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().isString())
            texts.insert(it.key(), it.value().toString());
    }
    return sanitize(texts);
}

Action decide(const std::optional<QDateTime> &remoteUpdatedAt, bool localHasSetup,
              const std::optional<QDateTime> &lastSyncedAt, bool localChanged,
              const std::optional<QDateTime> &localModifiedAt)
{
    if (!remoteUpdatedAt)
        return localHasSetup ? Action::Push : Action::None;
    if (!localHasSetup)
        return Action::Pull;
    const auto localNotOlder = [&] { return localModifiedAt && *localModifiedAt >= *remoteUpdatedAt; };
    if (!lastSyncedAt)
        return localNotOlder() ? Action::Push : Action::Pull;
    if (*remoteUpdatedAt <= *lastSyncedAt)
        return localChanged ? Action::Push : Action::None;
    if (!localChanged)
        return Action::Pull;
    return localModifiedAt && *localModifiedAt > *remoteUpdatedAt ? Action::Push : Action::Pull;
}

std::optional<QDateTime> parseDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return KVSupport::InternetDate::parse(*text, KVSupport::InternetDate::Fraction::Accepted);
}

QString formatDate(const QDateTime &date)
{
    return KVSupport::InternetDate::formatWithMilliseconds(date.toUTC());
}

} // namespace SettingsSync
