#include "RenderQueueState.h"

#include "ClipID.h"
#include "InternetDate.h"
#include "JsonWriter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

qsizetype indexOf(const QList<RenderQueueState::Job> &jobs, const QString &stem, const QString &id)
{
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (jobs.at(i).stem == stem && jobs.at(i).id == id)
            return i;
    }
    return -1;
}

bool isPending(RenderQueueState::Status status)
{
    return status == RenderQueueState::Status::Queued || status == RenderQueueState::Status::Rendering;
}

} // namespace

QString RenderQueueState::statusName(Status status)
{
    switch (status) {
    case Status::Queued:
        return QStringLiteral("queued");
    case Status::Rendering:
        return QStringLiteral("rendering");
    case Status::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<RenderQueueState::Status> RenderQueueState::statusFromName(const QString &name)
{
    for (Status status : {Status::Queued, Status::Rendering, Status::Failed}) {
        if (statusName(status) == name)
            return status;
    }
    return std::nullopt;
}

QStringList RenderQueueState::enqueue(const QString &stem, const QStringList &ids, RenderSpec::Kind kind,
                                      const QDateTime &now, const QString &batch)
{
    QStringList added;
    for (const QString &raw : ids) {
        const QString id = ClipID::normalized(raw);
        if (id.isEmpty() || added.contains(id))
            continue;
        const qsizetype at = indexOf(jobs, stem, id);
        if (at >= 0) {
            if (isPending(jobs.at(at).status))
                continue;
            jobs.removeAt(at);
        }
        jobs.append(Job{.stem = stem,
                        .id = id,
                        .kind = kind,
                        .status = Status::Queued,
                        .reason = std::nullopt,
                        .addedAt = now,
                        .batch = batch});
        added.append(id);
    }
    return added;
}

bool RenderQueueState::isRendering() const
{
    return std::any_of(jobs.begin(), jobs.end(), [](const Job &job) { return job.status == Status::Rendering; });
}

std::optional<RenderQueueState::Job> RenderQueueState::next() const
{
    if (isRendering())
        return std::nullopt;
    for (const Job &job : jobs) {
        if (job.status == Status::Queued)
            return job;
    }
    return std::nullopt;
}

void RenderQueueState::start(const Job &job)
{
    const qsizetype at = indexOf(jobs, job.stem, job.id);
    if (at < 0)
        return;
    jobs[at].status = Status::Rendering;
    jobs[at].reason.reset();
}

void RenderQueueState::requeue(const Job &job)
{
    const qsizetype at = indexOf(jobs, job.stem, job.id);
    if (at >= 0 && jobs[at].status == Status::Rendering)
        jobs[at].status = Status::Queued;
}

void RenderQueueState::finish(const Job &job, const std::optional<QString> &failure)
{
    const qsizetype at = indexOf(jobs, job.stem, job.id);
    if (at < 0)
        return;
    if (!failure) {
        jobs.removeAt(at);
        return;
    }
    jobs[at].status = Status::Failed;
    jobs[at].reason = *failure;
}

void RenderQueueState::dismiss(const QString &stem, const QString &id)
{
    const QString upper = id.toUpper();
    jobs.removeIf([&](const Job &job) { return job.stem == stem && job.id == upper && job.status == Status::Failed; });
}

void RenderQueueState::recover(const std::function<QSet<QString>(const QString &stem)> &rendered)
{
    QHash<QString, QSet<QString>> renderedByStem;
    QList<Job> kept;
    for (Job job : jobs) {
        if (job.status == Status::Rendering)
            job.status = Status::Queued;
        if (job.kind == RenderSpec::Kind::Render && job.status == Status::Queued) {
            auto found = renderedByStem.find(job.stem);
            if (found == renderedByStem.end())
                found = renderedByStem.insert(job.stem, rendered(job.stem));
            if (found->contains(job.id))
                continue;
        }
        kept.append(job);
    }
    jobs = kept;
}

std::optional<RenderQueueState::CardState> RenderQueueState::card(const QString &stem, const QString &id) const
{
    const qsizetype at = indexOf(jobs, stem, id.toUpper());
    if (at < 0)
        return std::nullopt;
    const Job &job = jobs.at(at);
    switch (job.status) {
    case Status::Queued:
        return CardState::queued();
    case Status::Failed:
        return CardState::failed(job.reason.value_or(QStringLiteral("Render failed.")));
    case Status::Rendering:
        break;
    }
    QList<const Job *> pending;
    for (const Job &other : jobs) {
        if (other.batch == job.batch && isPending(other.status))
            pending.append(&other);
    }
    const int done = finishedInBatch ? finishedInBatch->value(job.batch, 0) : 0;
    int position = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending.at(i)->stem == job.stem && pending.at(i)->id == job.id) {
            position = int(i);
            break;
        }
    }
    return CardState::rendering(position + 1 + done, int(pending.size()) + done);
}

QSet<QString> RenderQueueState::pendingIDs(const QString &stem) const
{
    QSet<QString> ids;
    for (const Job &job : jobs) {
        if (job.stem == stem && isPending(job.status))
            ids.insert(job.id);
    }
    return ids;
}

void RenderQueueState::noteFinished(const Job &job)
{
    QMap<QString, int> counts = finishedInBatch.value_or(QMap<QString, int>());
    counts[job.batch] += 1;
    QSet<QString> live;
    for (const Job &other : jobs)
        live.insert(other.batch);
    counts.removeIf([&live](const QMap<QString, int>::iterator it) { return !live.contains(it.key()); });
    finishedInBatch = counts;
}

QByteArray RenderQueueState::encode() const
{
    QJsonArray list;
    for (const Job &job : jobs) {
        QJsonObject object{
            {QStringLiteral("addedAt"), KVSupport::InternetDate::format(job.addedAt.toUTC())},
            {QStringLiteral("batch"), job.batch},
            {QStringLiteral("id"), job.id},
            {QStringLiteral("kind"), RenderSpec::kindName(job.kind)},
            {QStringLiteral("stem"), job.stem},
            {QStringLiteral("status"), statusName(job.status)},
        };
        if (job.reason)
            object.insert(QStringLiteral("reason"), *job.reason);
        list.append(object);
    }
    QJsonObject root{{QStringLiteral("jobs"), list}};
    if (importedChats)
        root.insert(QStringLiteral("importedChats"), *importedChats);
    if (finishedInBatch) {
        QJsonObject counts;
        for (auto it = finishedInBatch->cbegin(); it != finishedInBatch->cend(); ++it)
            counts.insert(it.key(), it.value());
        root.insert(QStringLiteral("finishedInBatch"), counts);
    }
    return KVSupport::JsonWriter::write(root, KVSupport::JsonWriter::prettySorted(true));
}

std::optional<RenderQueueState> RenderQueueState::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue list = root.value(QStringLiteral("jobs"));
    if (!list.isArray())
        return std::nullopt;

    RenderQueueState state;
    for (const QJsonValue &value : list.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const auto text = [&object](const char *key) -> std::optional<QString> {
            const QJsonValue v = object.value(QLatin1String(key));
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        const auto stem = text("stem");
        const auto id = text("id");
        const auto kindText = text("kind");
        const auto statusText = text("status");
        const auto added = text("addedAt");
        const auto batch = text("batch");
        if (!stem || !id || !kindText || !statusText || !added || !batch)
            return std::nullopt;
        const auto kind = RenderSpec::kindFromName(*kindText);
        const auto status = statusFromName(*statusText);
        const auto addedAt = KVSupport::InternetDate::parse(*added);
        if (!kind || !status || !addedAt)
            return std::nullopt;
        std::optional<QString> reason;
        const QJsonValue reasonValue = object.value(QStringLiteral("reason"));
        if (reasonValue.isString())
            reason = reasonValue.toString();
        else if (!reasonValue.isUndefined() && !reasonValue.isNull())
            return std::nullopt;
        state.jobs.append(Job{.stem = *stem,
                              .id = *id,
                              .kind = *kind,
                              .status = *status,
                              .reason = reason,
                              .addedAt = addedAt->toUTC(),
                              .batch = *batch});
    }

    const QJsonValue imported = root.value(QStringLiteral("importedChats"));
    if (imported.isBool())
        state.importedChats = imported.toBool();
    else if (!imported.isUndefined() && !imported.isNull())
        return std::nullopt;

    const QJsonValue counts = root.value(QStringLiteral("finishedInBatch"));
    if (counts.isObject()) {
        QMap<QString, int> map;
        const QJsonObject object = counts.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isDouble())
                return std::nullopt;
            map.insert(it.key(), it.value().toInt());
        }
        state.finishedInBatch = map;
    } else if (!counts.isUndefined() && !counts.isNull()) {
        return std::nullopt;
    }
    return state;
}
