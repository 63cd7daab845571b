#include "Publishing/PublishState.h"

#include "InternetDate.h"
#include "JsonWriter.h"
#include "Publishing/Litterbox.h"
#include "State/AppState.h"
#include "UtcDateText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

std::optional<QDateTime> dateOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const std::optional<QDateTime> date = KVSupport::InternetDate::parse(value.toString());
    if (!date)
        return std::nullopt;
    return date->toUTC();
}

QString dateText(const QDateTime &date)
{
    return utcDateText(date).value_or(QString());
}

} // namespace

std::optional<PublishState> PublishState::decode(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonObject object = document.object();
    const QJsonValue slots = object.value(u"slots");
    const QJsonValue posted = object.value(u"posted");
    const QJsonValue uploads = object.value(u"uploads");
    if (!document.isObject() || !slots.isArray() || !posted.isObject() || !uploads.isObject())
        return std::nullopt;
    PublishState state;
    for (const QJsonValue &item : slots.toArray()) {
        const std::optional<Scheduler::Slot> slot = Scheduler::Slot::fromJson(item);
        if (!slot)
            return std::nullopt;
        state.slots.append(*slot);
    }
    const QJsonObject jobs = posted.toObject();
    for (auto job = jobs.begin(); job != jobs.end(); ++job) {
        if (!job->isObject())
            return std::nullopt;
        QMap<QString, Posted> &channels = state.posted[job.key()];
        const QJsonObject entries = job->toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            const QJsonObject fields = entry->toObject();
            const std::optional<QDateTime> due = dateOf(fields.value(u"dueAt"));
            if (!entry->isObject() || !due || !fields.value(u"postId").isString())
                return std::nullopt;
            channels.insert(entry.key(), {*due, fields.value(u"postId").toString()});
        }
    }
    const QJsonObject hosted = uploads.toObject();
    for (auto upload = hosted.begin(); upload != hosted.end(); ++upload) {
        const QJsonObject fields = upload->toObject();
        const std::optional<QDateTime> at = dateOf(fields.value(u"uploadedAt"));
        if (!upload->isObject() || !at || !fields.value(u"url").isString())
            return std::nullopt;
        state.uploads.insert(upload.key(), {fields.value(u"url").toString(), *at});
    }
    return state;
}

QByteArray PublishState::encoded() const
{
    QJsonArray slotList;
    for (const Scheduler::Slot &slot : slots)
        slotList.append(slot.json());
    QJsonObject jobs;
    for (auto job = posted.cbegin(); job != posted.cend(); ++job) {
        QJsonObject channels;
        for (auto entry = job->cbegin(); entry != job->cend(); ++entry)
            channels.insert(entry.key(),
                            QJsonObject{{u"dueAt"_s, dateText(entry->dueAt)}, {u"postId"_s, entry->postId}});
        jobs.insert(job.key(), channels);
    }
    QJsonObject hosted;
    for (auto upload = uploads.cbegin(); upload != uploads.cend(); ++upload)
        hosted.insert(upload.key(),
                      QJsonObject{{u"url"_s, upload->url}, {u"uploadedAt"_s, dateText(upload->uploadedAt)}});
    const QJsonObject object{{u"slots"_s, slotList}, {u"posted"_s, jobs}, {u"uploads"_s, hosted}};
    return KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::prettySorted());
}

PublishState::Loaded PublishState::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.state = {}, .reading = Reading::undecodable};
    if (std::optional<PublishState> state = decode(file.readAll()))
        return {std::move(*state), Reading::decoded};
    return {.state = {}, .reading = Reading::undecodable};
}

std::optional<QString> PublishState::save(const QString &path) const
{
    if (const auto error = AppState::ensurePrivateDir(QFileInfo(path).absolutePath()))
        return error->message;
    if (const auto error = AppState::writePrivate(encoded(), path))
        return error->message;
    return std::nullopt;
}

void PublishState::prune(const QDateTime &now)
{
    slots.removeIf([&](const Scheduler::Slot &slot) { return slot.dueAt.secsTo(now) > slotKeepSeconds; });
    uploads.removeIf([&](const auto &item) {
        const qint64 keep = Litterbox::isHostedURL(item.value().url) ? temporaryUploadKeepSeconds : uploadKeepSeconds;
        return item.value().uploadedAt.secsTo(now) >= keep;
    });
}
