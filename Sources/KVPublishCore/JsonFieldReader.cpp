#include "JsonFieldReader.h"

#include "InternetDate.h"

#include <cmath>

JsonFieldReader::JsonFieldReader(const QJsonValue &value, Where where, QString &error)
    : m_object(value.toObject()), m_where(std::move(where)), m_error(error)
{
    if (!value.isObject() && m_error.isEmpty())
        m_error = m_where() + QStringLiteral(" is not an object");
}

void JsonFieldReader::fail(QStringView key, const QString &reason)
{
    if (m_error.isEmpty())
        m_error = m_where() + QStringLiteral(": \"") + key.toString() + QStringLiteral("\" ") + reason;
}

QJsonValue JsonFieldReader::member(QStringView key, bool required)
{
    if (failed())
        return {};
    const QJsonValue value = m_object.value(key);
    if (isAbsent(value)) {
        if (required)
            fail(key, QStringLiteral("is missing"));
        return {};
    }
    return value;
}

std::optional<qint64> JsonFieldReader::toInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return value.toInteger(qint64(number));
}

std::optional<QDateTime> JsonFieldReader::toDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return KVSupport::InternetDate::parse(value.toString(), KVSupport::InternetDate::Fraction::Refused);
}

std::optional<QString> JsonFieldReader::optionalText(QStringView key)
{
    const QJsonValue value = member(key, false);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString()) {
        fail(key, QStringLiteral("is not a text"));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> JsonFieldReader::optionalInteger(QStringView key)
{
    const QJsonValue value = member(key, false);
    if (isAbsent(value))
        return std::nullopt;
    const std::optional<qint64> number = toInteger(value);
    if (!number)
        fail(key, QStringLiteral("is not an integer"));
    return number;
}

std::optional<bool> JsonFieldReader::optionalBoolean(QStringView key)
{
    const QJsonValue value = member(key, false);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isBool()) {
        fail(key, QStringLiteral("is not true or false"));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QDateTime> JsonFieldReader::optionalDate(QStringView key)
{
    const QJsonValue value = member(key, false);
    if (isAbsent(value))
        return std::nullopt;
    const std::optional<QDateTime> moment = toDate(value);
    if (!moment)
        fail(key, QStringLiteral("is not a date-time with whole seconds"));
    return moment;
}

std::optional<QStringList> JsonFieldReader::optionalTexts(QStringView key)
{
    const QJsonValue value = member(key, false);
    if (isAbsent(value))
        return std::nullopt;
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isString())
            break;
        list.append(element.toString());
    }
    if (!value.isArray() || list.size() != array.size()) {
        fail(key, QStringLiteral("is not a list of texts"));
        return std::nullopt;
    }
    return list;
}

QString JsonFieldReader::text(QStringView key)
{
    if (!member(key, true).isUndefined())
        return optionalText(key).value_or(QString());
    return {};
}

qint64 JsonFieldReader::integer(QStringView key)
{
    if (!member(key, true).isUndefined())
        return optionalInteger(key).value_or(0);
    return 0;
}

bool JsonFieldReader::boolean(QStringView key)
{
    if (!member(key, true).isUndefined())
        return optionalBoolean(key).value_or(false);
    return false;
}

QDateTime JsonFieldReader::date(QStringView key)
{
    if (!member(key, true).isUndefined())
        return optionalDate(key).value_or(QDateTime());
    return {};
}

QStringList JsonFieldReader::texts(QStringView key)
{
    if (!member(key, true).isUndefined())
        return optionalTexts(key).value_or(QStringList());
    return {};
}

QJsonObject JsonFieldReader::object(QStringView key)
{
    const QJsonValue value = member(key, true);
    if (!value.isUndefined() && !value.isObject())
        fail(key, QStringLiteral("is not an object"));
    return value.toObject();
}

QJsonArray JsonFieldReader::array(QStringView key)
{
    const QJsonValue value = member(key, true);
    if (!value.isUndefined() && !value.isArray())
        fail(key, QStringLiteral("is not a list"));
    return value.toArray();
}
