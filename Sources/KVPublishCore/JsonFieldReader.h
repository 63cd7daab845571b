#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

// Reads the members of one JSON object for a strict decoder. The first
// violation is kept as the reason (naming the path and the key); later
// reads after a failure answer defaults, so a decoder reads straight on and
// checks `failed()` once. A missing key and null count alike: absent.
// Dates are internet date-times with whole seconds only.
class JsonFieldReader
{
public:
    // The path to the object for the reason, made only on failure.
    using Where = std::function<QString()>;

    // `value` must be an object.
    JsonFieldReader(const QJsonValue &value, Where where, QString &error);

    bool failed() const { return !m_error.isEmpty(); }

    QString text(QStringView key);
    qint64 integer(QStringView key);
    bool boolean(QStringView key);
    QDateTime date(QStringView key);
    QJsonObject object(QStringView key);
    QJsonArray array(QStringView key);
    QStringList texts(QStringView key);

    std::optional<QString> optionalText(QStringView key);
    std::optional<qint64> optionalInteger(QStringView key);
    std::optional<bool> optionalBoolean(QStringView key);
    std::optional<QDateTime> optionalDate(QStringView key);
    std::optional<QStringList> optionalTexts(QStringView key);

    // Stand-alone readers of one value.
    static std::optional<qint64> toInteger(const QJsonValue &value);
    static std::optional<QDateTime> toDate(const QJsonValue &value);
    static bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

    // Records `reason` for the member `key` unless a reason is already kept.
    void fail(QStringView key, const QString &reason);

private:
    // The member, or absent; a missing required member fails.
    QJsonValue member(QStringView key, bool required);

    QJsonObject m_object;
    Where m_where;
    QString &m_error;
};
