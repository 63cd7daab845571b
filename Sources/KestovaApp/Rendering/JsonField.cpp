#include "Rendering/JsonField.h"

#include <QJsonArray>

#include <cmath>

namespace JsonField {

QString text(const QJsonValue &value, const QString &fallback)
{
    return value.isString() ? value.toString() : fallback;
}

bool boolean(const QJsonValue &value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

double number(const QJsonValue &value, double fallback)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

std::optional<qint64> wholeNumber(const QJsonValue &value, Fraction fraction)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // An integer that fits, also one beyond a double's exact range.
    const qint64 integer = value.toInteger(0);
    if (integer != 0 || number == 0)
        return integer;
    if (fraction == Fraction::Reject || !std::isfinite(number))
        return std::nullopt;
    const double truncated = std::trunc(number);
    if (truncated != number && truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)
        return static_cast<qint64>(truncated);
    return std::nullopt;
}

std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

} // namespace JsonField
