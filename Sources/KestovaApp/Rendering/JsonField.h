#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Lenient reading of one field of a style or template file: a value of the
// wrong JSON type gives the caller's default. Types are strict: a boolean is
// never a number and a number in a text is not a number.
namespace JsonField {

QString text(const QJsonValue &value, const QString &fallback);
bool boolean(const QJsonValue &value, bool fallback);
double number(const QJsonValue &value, double fallback);

// A whole number: the integer itself, else (when `truncate`) a number with a
// fraction cut toward zero. None for any other value and for a number that
// no 64-bit integer holds.
enum class Fraction { Reject, Truncate };
std::optional<qint64> wholeNumber(const QJsonValue &value, Fraction fraction);

// A list of texts, or none when it is not a list or holds anything else.
std::optional<QStringList> textList(const QJsonValue &value);

} // namespace JsonField
