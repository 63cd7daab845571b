#include "SocialPost.h"

#include "PostChannels.h"

#include "Graphemes.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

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

QJsonObject encodePost(const SocialPost &post)
{
    QJsonObject object{
        {QStringLiteral("id"), post.id},
        {QStringLiteral("type"), SocialPost::rawValue(post.type)},
        {QStringLiteral("hook"), post.hook},
        {QStringLiteral("body"), post.body},
        {QStringLiteral("status"), SocialPost::rawValue(post.status)},
    };
    const auto putText = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    putText("cta", post.cta);
    putText("xVariant", post.xVariant);
    putText("sourceClipId", post.sourceClipId);
    putText("imageTemplate", post.imageTemplate);
    putText("imageSize", post.imageSize);
    putText("image", post.image);
    if (post.sourceSentences) {
        QJsonArray numbers;
        for (qint64 number : *post.sourceSentences)
            numbers.append(number);
        object.insert(QStringLiteral("sourceSentences"), numbers);
    }
    if (post.faceTime)
        object.insert(QStringLiteral("faceTime"), *post.faceTime);
    if (post.channels)
        object.insert(QStringLiteral("channels"), QJsonArray::fromStringList(*post.channels));
    return object;
}

} // namespace

const QList<SocialPost::Kind> &SocialPost::allKinds()
{
    static const QList<Kind> kinds{Kind::Story, Kind::Opinion, Kind::List, Kind::MythVsFact, Kind::HowTo};
    return kinds;
}

QString SocialPost::label(Kind kind)
{
    switch (kind) {
    case Kind::Story:
        return QStringLiteral("Story");
    case Kind::Opinion:
        return QStringLiteral("Opinion");
    case Kind::List:
        return QStringLiteral("List");
    case Kind::MythVsFact:
        return QStringLiteral("Myth vs fact");
    case Kind::HowTo:
        break;
    }
    return QStringLiteral("How-to");
}

QString SocialPost::fullText() const
{
    QStringList parts;
    for (const QString &part : {hook, body, cta.value_or(QString())}) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString SocialPost::text(const QString &service) const
{
    const PostChannels::Service row = PostChannels::service(service);
    const QString candidate = row.shortForm && xVariant && !xVariant->isEmpty() ? *xVariant : fullText();
    if (KVSupport::Graphemes::count(candidate) <= row.charLimit)
        return candidate;
    return KVSupport::Graphemes::left(candidate, row.charLimit - 1) + QChar(0x2026);
}

qint64 SocialPost::charLimit(const QString &service)
{
    return PostChannels::service(service).charLimit;
}

bool SocialPost::isShortForm(const QString &service)
{
    return PostChannels::service(service).shortForm;
}

std::optional<qint64> SocialPost::guidance(const QString &service)
{
    return PostChannels::service(service).guidance;
}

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
    for (Kind kind : allKinds()) {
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

std::optional<QByteArray> PostsFile::encoded() const
{
    QJsonArray array;
    for (const SocialPost &post : posts) {
        // JSON has no form for these; writing them would lose the value.
        if (post.faceTime && !std::isfinite(*post.faceTime))
            return std::nullopt;
        array.append(encodePost(post));
    }
    const QJsonObject object{
        {QStringLiteral("version"), version},
        {QStringLiteral("stem"), stem},
        {QStringLiteral("posts"), array},
    };
    return KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::prettySorted());
}
