#include "SocialPost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr SocialPost::Kind allKinds[] = {SocialPost::Kind::Story, SocialPost::Kind::Opinion, SocialPost::Kind::List,
                                         SocialPost::Kind::MythVsFact, SocialPost::Kind::HowTo};
constexpr SocialPost::Status allStatuses[] = {SocialPost::Status::Proposed, SocialPost::Status::Approved,
                                              SocialPost::Status::Rejected};

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A JSON number that is a whole number in the range of qint64.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QList<qint64>> integers(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> result;
    for (const QJsonValue &element : value.toArray()) {
        const std::optional<qint64> number = integer(element);
        if (!number)
            return std::nullopt;
        result.append(*number);
    }
    return result;
}

std::optional<QStringList> texts(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<SocialPost> decodePost(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString())
        return std::nullopt;
    const QJsonValue faceTime = object.value(QStringLiteral("faceTime"));
    SocialPost post;
    post.id = id.toString();
    post.type =
        SocialPost::kindFromRaw(object.value(QStringLiteral("type")).toString()).value_or(SocialPost::Kind::Opinion);
    post.hook = object.value(QStringLiteral("hook")).toString();
    post.body = object.value(QStringLiteral("body")).toString();
    post.cta = optionalText(object, QStringLiteral("cta"));
    post.xVariant = optionalText(object, QStringLiteral("xVariant"));
    post.sourceClipId = optionalText(object, QStringLiteral("sourceClipId"));
    post.sourceSentences = integers(object.value(QStringLiteral("sourceSentences")));
    post.imageTemplate = optionalText(object, QStringLiteral("imageTemplate"));
    post.imageSize = optionalText(object, QStringLiteral("imageSize"));
    post.image = optionalText(object, QStringLiteral("image"));
    if (faceTime.isDouble())
        post.faceTime = faceTime.toDouble();
    post.status = SocialPost::statusFromRaw(object.value(QStringLiteral("status")).toString())
                      .value_or(SocialPost::Status::Proposed);
    post.channels = texts(object.value(QStringLiteral("channels")));
    return post;
}

} // namespace

QString SocialPost::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Story:
        return QStringLiteral("story");
    case Kind::Opinion:
        return QStringLiteral("opinion");
    case Kind::List:
        return QStringLiteral("list");
    case Kind::MythVsFact:
        return QStringLiteral("myth_vs_fact");
    case Kind::HowTo:
        break;
    }
    return QStringLiteral("how_to");
}

QString SocialPost::rawValue(Status status)
{
    switch (status) {
    case Status::Proposed:
        return QStringLiteral("proposed");
    case Status::Approved:
        return QStringLiteral("approved");
    case Status::Rejected:
        break;
    }
    return QStringLiteral("rejected");
}

std::optional<SocialPost::Kind> SocialPost::kindFromRaw(const QString &raw)
{
    for (Kind kind : allKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::optional<SocialPost::Status> SocialPost::statusFromRaw(const QString &raw)
{
    for (Status status : allStatuses) {
        if (rawValue(status) == raw)
            return status;
    }
    return std::nullopt;
}

std::optional<PostsFile> PostsFile::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<qint64> version = integer(object.value(QStringLiteral("version")));
    const QJsonValue stem = object.value(QStringLiteral("stem"));
    const QJsonValue posts = object.value(QStringLiteral("posts"));
    if (!version || !stem.isString() || !posts.isArray())
        return std::nullopt;

    PostsFile file{.version = *version, .stem = stem.toString(), .posts = {}};
    for (const QJsonValue &element : posts.toArray()) {
        std::optional<SocialPost> post = decodePost(element);
        if (!post)
            return std::nullopt;
        file.posts.append(std::move(*post));
    }
    return file;
}
