#include "CallSource.h"

namespace {

std::optional<CallSource> failed(QString *whyNot, const QString &reason)
{
    if (whyNot)
        *whyNot = reason;
    return std::nullopt;
}

} // namespace

CallSource CallSource::manual()
{
    return {.app = QStringLiteral("Manual"),
            .bundleID = QString(),
            .kind = Kind::manual,
            .site = std::nullopt,
            .familyID = QStringLiteral("manual")};
}

QString CallSource::kindText(Kind kind)
{
    switch (kind) {
    case Kind::app:
        return QStringLiteral("app");
    case Kind::browser:
        return QStringLiteral("browser");
    case Kind::manual:
        return QStringLiteral("manual");
    case Kind::other:
        return QStringLiteral("other");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<CallSource::Kind> CallSource::kindFromText(const QString &text)
{
    for (const Kind kind : {Kind::app, Kind::browser, Kind::manual, Kind::other}) {
        if (text == kindText(kind))
            return kind;
    }
    return std::nullopt;
}

QStringList CallSource::jsonKeyOrder()
{
    return {QStringLiteral("app"), QStringLiteral("bundleID"), QStringLiteral("kind"), QStringLiteral("site")};
}

QJsonObject CallSource::toJson() const
{
    QJsonObject object{
        {QStringLiteral("app"), app}, {QStringLiteral("bundleID"), bundleID}, {QStringLiteral("kind"), kindText(kind)}};
    if (site)
        object.insert(QStringLiteral("site"), *site);
    return object;
}

std::optional<CallSource> CallSource::fromJson(const QJsonValue &value, QString *whyNot)
{
    if (!value.isObject())
        return failed(whyNot, QStringLiteral("call source is not an object"));
    const QJsonObject object = value.toObject();
    for (const QString &key : {QStringLiteral("app"), QStringLiteral("bundleID"), QStringLiteral("kind")}) {
        if (!object.value(key).isString())
            return failed(whyNot, QStringLiteral("call source key \"%1\" is missing or not a text").arg(key));
    }
    const QString kindName = object.value(QStringLiteral("kind")).toString();
    const std::optional<Kind> kind = kindFromText(kindName);
    if (!kind)
        return failed(whyNot, QStringLiteral("call source kind \"%1\" is unknown").arg(kindName));

    CallSource source;
    source.app = object.value(QStringLiteral("app")).toString();
    source.bundleID = object.value(QStringLiteral("bundleID")).toString();
    source.kind = *kind;
    const QJsonValue site = object.value(QStringLiteral("site"));
    if (site.isString())
        source.site = site.toString();
    else if (!site.isUndefined() && !site.isNull())
        return failed(whyNot, QStringLiteral("call source key \"site\" is not a text"));
    source.familyID = source.bundleID;
    return source;
}
