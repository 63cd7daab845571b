#include "Views/Recording/UnavailableSourceModel.h"

#include "DetailRules.h"
#include "Format.h"
#include "Library/RecordingStore.h"
#include "LocalPath.h"
#include "Views/Brand/ThumbnailImageProvider.h"

#include <QFileInfo>
#include <QVariantMap>

UnavailableSourceModel::UnavailableSourceModel(RecordingStore *store, QString stem, std::function<QDateTime()> clock,
                                               QObject *parent)
    : QObject(parent), m_store(store), m_stem(std::move(stem)), m_clock(std::move(clock))
{
    m_recording.stem = m_stem;
    if (m_store) {
        connect(m_store, &RecordingStore::recordingsChanged, this, &UnavailableSourceModel::reload);
        connect(m_store, &RecordingStore::thumbnailsChanged, this, &UnavailableSourceModel::changed);
    }
    reload();
}

void UnavailableSourceModel::reload()
{
    if (!m_store)
        return;
    for (const Recording &recording : m_store->recordings()) {
        if (recording.stem == m_stem) {
            if (recording == m_recording)
                return;
            m_recording = recording;
            Q_EMIT changed();
            return;
        }
    }
}

QString UnavailableSourceModel::label(const Recording &recording)
{
    if (recording.offload)
        return QStringLiteral("Offloaded");
    if (!recording.videoMissing && recording.unreadable != Recording::Unreadable::None)
        return Recording::unreadableLabel();
    return QStringLiteral("No video");
}

QString UnavailableSourceModel::explanation(const Recording &recording)
{
    return DetailRules::unavailableReason({.offloaded = recording.offload.has_value(),
                                           .videoMissing = recording.videoMissing,
                                           .unreadable = recording.unreadableReason()})
        .value_or(QString());
}

QList<UnavailableSourceModel::Fact> UnavailableSourceModel::facts(const Recording &recording, const QDateTime &now)
{
    QList<Fact> rows;
    if (const std::optional<QDateTime> started = recording.startedAt())
        rows.append(
            {QStringLiteral("Recorded"), Format::longDate(*started) + QStringLiteral(", ") + Format::time(*started)});
    if (const std::optional<double> length = recording.duration(now))
        rows.append({QStringLiteral("Length"), Format::minutes(*length)});
    if (recording.offload) {
        rows.append({QStringLiteral("Size before"), Format::fileSize(recording.offload->sizeBefore)});
        rows.append({QStringLiteral("Offloaded"), Format::longDate(recording.offload->offloadedAt)});
    } else if (!recording.videoMissing) {
        // The file is there but can't be read: which one, so that it can be found.
        rows.append({QStringLiteral("File"), KVSupport::LocalPath::shown(QFileInfo(recording.url).fileName())});
        rows.append({QStringLiteral("Size"), Format::fileSize(recording.fileSize)});
    }
    return rows;
}

QVariantList UnavailableSourceModel::factRows() const
{
    QVariantList rows;
    for (const Fact &fact : facts(m_recording, m_clock ? m_clock() : QDateTime::currentDateTime()))
        rows.append(QVariantMap{{QStringLiteral("label"), fact.label}, {QStringLiteral("value"), fact.value}});
    return rows;
}

QString UnavailableSourceModel::picture() const
{
    const QImage still = m_store ? m_store->thumbnail(m_stem) : QImage();
    if (still.isNull())
        return {};
    // The view asks for it at the size that fits its box, so that nothing
    // is cut; the corners are rounded as the box's are.
    return ThumbnailImageProvider::source(m_stem, QStringLiteral("radius=14&rev=%1").arg(still.cacheKey()));
}

double UnavailableSourceModel::pictureAspect() const
{
    const QImage still = m_store ? m_store->thumbnail(m_stem) : QImage();
    return still.isNull() || still.height() == 0 ? 16.0 / 9.0 : double(still.width()) / still.height();
}
