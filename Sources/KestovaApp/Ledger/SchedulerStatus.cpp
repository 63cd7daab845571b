#include "Ledger/SchedulerStatus.h"

#include "JsonFieldReader.h"
#include "JsonWriter.h"
#include "State/AppState.h"
#include "UtcDateText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

namespace {

QString filePath(const QString &root)
{
    return root + QStringLiteral("/scheduler-status.json");
}

QString item(const QString &where, const char16_t *list, qsizetype index)
{
    return QStringLiteral("%1 › %2[%3]").arg(where, QString::fromUtf16(list)).arg(index);
}

} // namespace

SchedulerStatus::Decoded SchedulerStatus::decode(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {.status = std::nullopt, .error = QStringLiteral("not JSON: ") + parseError.errorString()};
    QString error;
    const QString where = QStringLiteral("scheduler-status.json");
    JsonFieldReader read(
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(), [&where] { return where; }, error);
    SchedulerStatus status{
        .lastRun = read.date(u"lastRun"),
        .source = read.text(u"source"),
        .gate = read.optionalText(u"gate"),
        .channels = {},
        .upcoming = {},
        .emptySlots = {},
        .scheduledThisRun = read.integer(u"scheduledThisRun"),
        .holesFilled = read.integer(u"holesFilled"),
        .postedFound = read.integer(u"postedFound"),
        .deletedFound = read.integer(u"deletedFound"),
        .waiting = read.integer(u"waiting"),
        .drafts = read.optionalInteger(u"drafts"),
        .errors = read.texts(u"errors"),
    };

    const QJsonArray channels = read.array(u"channels");
    for (qsizetype i = 0; i < channels.size() && !read.failed(); ++i) {
        JsonFieldReader channel(
            channels[i], [&] { return item(where, u"channels", i); }, error);
        status.channels.append(Channel{
            .id = channel.text(u"id"),
            .name = channel.text(u"name"),
            .service = channel.text(u"service"),
            .queued = channel.integer(u"queued"),
            .limit = channel.integer(u"limit"),
            .verified = channel.boolean(u"verified"),
            .enabled = channel.boolean(u"enabled"),
            .error = channel.optionalText(u"error"),
        });
    }
    const QJsonArray upcoming = read.array(u"upcoming");
    for (qsizetype i = 0; i < upcoming.size() && !read.failed(); ++i) {
        JsonFieldReader post(
            upcoming[i], [&] { return item(where, u"upcoming", i); }, error);
        status.upcoming.append(Upcoming{
            .reelKey = post.optionalText(u"reelKey"),
            .channelID = post.text(u"channelID"),
            .dueAt = post.date(u"dueAt"),
        });
    }
    const QJsonObject emptySlots = read.object(u"emptySlots");
    for (auto it = emptySlots.begin(); it != emptySlots.end() && !read.failed(); ++it) {
        QList<QDateTime> slots;
        const QJsonArray dates = it.value().toArray();
        for (const QJsonValue &date : dates) {
            if (const std::optional<QDateTime> moment = JsonFieldReader::toDate(date))
                slots.append(*moment);
        }
        if (!it.value().isArray() || slots.size() != dates.size())
            read.fail(QStringLiteral("emptySlots"), QStringLiteral("is not a list of dates for \"%1\"").arg(it.key()));
        status.emptySlots.insert(it.key(), slots);
    }
    if (read.failed())
        return {.status = std::nullopt, .error = error};
    return {.status = status, .error = {}};
}

std::optional<QByteArray> SchedulerStatus::encode() const
{
    bool writable = true;
    const auto dateText = [&writable](const QDateTime &moment) {
        const std::optional<QString> text = utcDateText(moment);
        writable = writable && text.has_value();
        return text.value_or(QString());
    };
    QJsonArray channelList;
    for (const Channel &channel : channels) {
        QJsonObject object{
            {QStringLiteral("id"), channel.id},
            {QStringLiteral("name"), channel.name},
            {QStringLiteral("service"), channel.service},
            {QStringLiteral("queued"), QJsonValue(channel.queued)},
            {QStringLiteral("limit"), QJsonValue(channel.limit)},
            {QStringLiteral("verified"), channel.verified},
            {QStringLiteral("enabled"), channel.enabled},
        };
        if (channel.error)
            object.insert(QStringLiteral("error"), *channel.error);
        channelList.append(object);
    }
    QJsonArray upcomingList;
    for (const Upcoming &post : upcoming) {
        QJsonObject object{
            {QStringLiteral("channelID"), post.channelID},
            {QStringLiteral("dueAt"), dateText(post.dueAt)},
        };
        if (post.reelKey)
            object.insert(QStringLiteral("reelKey"), *post.reelKey);
        upcomingList.append(object);
    }
    QJsonObject slots;
    for (auto it = emptySlots.cbegin(); it != emptySlots.cend(); ++it) {
        QJsonArray dates;
        for (const QDateTime &moment : *it)
            dates.append(dateText(moment));
        slots.insert(it.key(), dates);
    }
    QJsonObject object{
        {QStringLiteral("lastRun"), dateText(lastRun)},
        {QStringLiteral("source"), source},
        {QStringLiteral("channels"), channelList},
        {QStringLiteral("upcoming"), upcomingList},
        {QStringLiteral("emptySlots"), slots},
        {QStringLiteral("scheduledThisRun"), QJsonValue(scheduledThisRun)},
        {QStringLiteral("holesFilled"), QJsonValue(holesFilled)},
        {QStringLiteral("postedFound"), QJsonValue(postedFound)},
        {QStringLiteral("deletedFound"), QJsonValue(deletedFound)},
        {QStringLiteral("waiting"), QJsonValue(waiting)},
        {QStringLiteral("errors"), QJsonArray::fromStringList(errors)},
    };
    if (gate)
        object.insert(QStringLiteral("gate"), *gate);
    if (drafts)
        object.insert(QStringLiteral("drafts"), QJsonValue(*drafts));
    if (!writable)
        return std::nullopt;
    return KVSupport::JsonWriter::write(object, KVSupport::JsonWriter::prettySorted(true));
}

std::optional<SchedulerStatus> SchedulerStatus::load(const QString &root)
{
    QFile file(filePath(root));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll()).status;
}

std::optional<KVSupport::PrivateFile::Error> SchedulerStatus::save(const QString &root) const
{
    const std::optional<QByteArray> bytes = encode();
    if (!bytes)
        return KVSupport::PrivateFile::Error{.code = EINVAL,
                                             .message = QStringLiteral("a date of the status has no written form")};
    return AppState::writePrivate(*bytes, filePath(root));
}
