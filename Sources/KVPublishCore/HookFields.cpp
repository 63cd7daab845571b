#include "HookFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QString> trimmedLine(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString line = value.toString().trimmed();
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

std::optional<std::pair<double, double>> hookRange(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray bounds = value.toArray();
    if (bounds.size() != 2 || !bounds.at(0).isDouble() || !bounds.at(1).isDouble())
        return std::nullopt;
    const double start = bounds.at(0).toDouble();
    const double end = bounds.at(1).toDouble();
    if (!(start < end))
        return std::nullopt;
    return std::pair{start, end};
}

} // namespace

HookFields HookFields::fromClip(const QJsonValue &clip)
{
    HookFields fields;
    if (!clip.isObject())
        return fields;
    const QJsonObject object = clip.toObject();
    const QJsonValue spec = object.value(QStringLiteral("spec"));
    const QJsonObject specObject = spec.isObject() ? spec.toObject() : QJsonObject();

    if (object.value(QStringLiteral("id")).isString())
        fields.id = object.value(QStringLiteral("id")).toString();
    fields.line = trimmedLine(object.value(QStringLiteral("hookLine")));
    if (!fields.line)
        fields.line = trimmedLine(specObject.value(QStringLiteral("hookLine")));
    const QJsonValue type = object.value(QStringLiteral("hookType"));
    if (type.isString())
        fields.kind = kindFromRaw(type.toString().toLower());
    fields.range = hookRange(specObject.value(QStringLiteral("hook")));
    return fields;
}

QHash<QString, HookFields> HookFields::byID(const QByteArray &shortlistData)
{
    QHash<QString, HookFields> result;
    const QJsonDocument document = QJsonDocument::fromJson(shortlistData);
    const QJsonValue clips = document.object().value(QStringLiteral("clips"));
    if (!document.isObject() || !clips.isArray())
        return result;
    for (const QJsonValue &clip : clips.toArray()) {
        HookFields fields = fromClip(clip);
        if (fields.id)
            result.insert(*fields.id, std::move(fields));
    }
    return result;
}

QString HookFields::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Question:
        return QStringLiteral("question");
    case Kind::Belief:
        return QStringLiteral("belief");
    case Kind::Statement:
        return QStringLiteral("statement");
    }
    return {};
}

QString HookFields::label(Kind kind)
{
    const QString raw = rawValue(kind);
    return raw.left(1).toUpper() + raw.mid(1);
}

std::optional<HookFields::Kind> HookFields::kindFromRaw(const QString &raw)
{
    for (Kind kind : {Kind::Question, Kind::Belief, Kind::Statement}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}
