#include "Publishing/PublishResult.h"

#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;
using Status = PublishResult::ChannelResult::Status;

namespace {

const std::array<std::pair<Status, QStringView>, 5> &statuses()
{
    static const std::array<std::pair<Status, QStringView>, 5> table{{
        {Status::scheduled, u"scheduled"},
        {Status::draft, u"draft"},
        {Status::skipped, u"skipped"},
        {Status::failed, u"failed"},
        {Status::approved, u"approved"},
    }};
    return table;
}

// An optional text member: absent reads as none, anything but a string fails.
bool readOptional(const QJsonObject &object, QStringView key, std::optional<QString> &into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

template <typename T, typename Parse>
bool readOptionalRaw(const QJsonObject &object, QStringView key, std::optional<T> &into, Parse parse)
{
    std::optional<QString> text;
    if (!readOptional(object, key, text))
        return false;
    if (!text)
        return true;
    into = parse(*text);
    return into.has_value();
}

} // namespace

QString rawValue(Status status)
{
    for (const auto &[value, raw] : statuses()) {
        if (value == status)
            return raw.toString();
    }
    return {};
}

std::optional<Status> channelStatus(QStringView raw)
{
    for (const auto &[value, text] : statuses()) {
        if (text == raw)
            return value;
    }
    return std::nullopt;
}

PublishResult PublishResult::refused(const QString &id, InvalidJobReason reason)
{
    return {.id = id, .errorCode = PublishErrorCode::invalidJob, .reason = reason};
}

QByteArray PublishResult::encoded() const
{
    QJsonArray list;
    for (const ChannelResult &channel : channels) {
        QJsonObject object{
            {u"service"_s, channel.service}, {u"name"_s, channel.name}, {u"status"_s, rawValue(channel.status)}};
        if (channel.dueAt)
            object.insert(u"dueAt"_s, *channel.dueAt);
        if (channel.postId)
            object.insert(u"postId"_s, *channel.postId);
        if (channel.errorCode)
            object.insert(u"errorCode"_s, rawValue(*channel.errorCode));
        list.append(object);
    }
    QJsonObject object{{u"id"_s, id}, {u"channels"_s, list}};
    if (errorCode)
        object.insert(u"errorCode"_s, rawValue(*errorCode));
    if (reason)
        object.insert(u"reason"_s, rawValue(*reason));
    if (hosting)
        object.insert(u"hosting"_s, *hosting);
    return KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::prettySorted());
}

std::optional<PublishResult> PublishResult::decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonObject object = document.object();
    if (!document.isObject() || !object.value(u"id").isString() || !object.value(u"channels").isArray())
        return std::nullopt;
    PublishResult result{.id = object.value(u"id").toString()};
    for (const QJsonValue &item : object.value(u"channels").toArray()) {
        const QJsonObject channel = item.toObject();
        const std::optional<Status> status = channelStatus(channel.value(u"status").toString());
        if (!item.isObject() || !channel.value(u"service").isString() || !channel.value(u"name").isString() ||
            !channel.value(u"status").isString() || !status)
            return std::nullopt;
        ChannelResult read{.service = channel.value(u"service").toString(),
                           .name = channel.value(u"name").toString(),
                           .status = *status};
        if (!readOptional(channel, u"dueAt", read.dueAt) || !readOptional(channel, u"postId", read.postId) ||
            !readOptionalRaw(channel, u"errorCode", read.errorCode, publishErrorCode))
            return std::nullopt;
        result.channels.append(read);
    }
    if (!readOptionalRaw(object, u"errorCode", result.errorCode, publishErrorCode) ||
        !readOptionalRaw(object, u"reason", result.reason, invalidJobReason) ||
        !readOptional(object, u"hosting", result.hosting))
        return std::nullopt;
    return result;
}
