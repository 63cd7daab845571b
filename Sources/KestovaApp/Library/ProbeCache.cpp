#include "Library/ProbeCache.h"

#include "JsonWriter.h"
#include "LocalPath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// 3: an entry is a file in which a frame was decoded, not only one whose
// header read; the entries of earlier files are looked at again.
constexpr int formatVersion = 3;

// A whole number stored as a JSON double: exact up to 2^53, which sizes
// and times in milliseconds stay well below.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<ProbeCache::Stamp> ProbeCache::stampOf(const QString &path)
{
    const std::optional<KVSupport::LocalPath::Status> status = KVSupport::LocalPath::status(path);
    if (!status || !status->regularFile)
        return std::nullopt;
    return Stamp{.sizeBytes = status->sizeBytes, .modifiedMs = status->modifiedMs};
}

ProbeCache ProbeCache::decode(const QByteArray &bytes)
{
    ProbeCache cache;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return cache;
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("version")) != QJsonValue(formatVersion) ||
        !root.value(QStringLiteral("entries")).isArray())
        return cache;
    for (const QJsonValue &value : root.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        const std::optional<qint64> size = wholeNumber(entry.value(QStringLiteral("size")));
        const std::optional<qint64> modified = wholeNumber(entry.value(QStringLiteral("modified")));
        const std::optional<qint64> width = wholeNumber(entry.value(QStringLiteral("width")));
        const std::optional<qint64> height = wholeNumber(entry.value(QStringLiteral("height")));
        const QJsonValue fps = entry.value(QStringLiteral("fps"));
        const std::optional<qint64> turns = wholeNumber(entry.value(QStringLiteral("quarterTurns")));
        const QJsonValue duration = entry.value(QStringLiteral("duration"));
        const bool durationReads = duration.isNull() || (duration.isDouble() && std::isfinite(duration.toDouble()));
        // One entry that doesn't read means the file can't be trusted at all.
        if (path.isEmpty() || !size || !modified || !width || !height || *width < 0 || *height < 0 ||
            *width > INT_MAX || *height > INT_MAX || !fps.isDouble() || !std::isfinite(fps.toDouble()) ||
            !durationReads || !turns || *turns < 0 || *turns > 3)
            return ProbeCache();
        cache.m_entries.insert(
            path, Entry{.stamp = Stamp{.sizeBytes = *size, .modifiedMs = *modified},
                        .probe = VideoProbe{.duration = duration.isNull() ? std::nullopt
                                                                          : std::optional<double>(duration.toDouble()),
                                            .width = int(*width),
                                            .height = int(*height),
                                            .fps = fps.toDouble(),
                                            .quarterTurns = int(*turns)}});
    }
    return cache;
}

QByteArray ProbeCache::encode() const
{
    QStringList paths = m_entries.keys();
    paths.sort();
    QJsonArray entries;
    for (const QString &path : std::as_const(paths)) {
        const Entry &entry = m_entries[path];
        entries.append(QJsonObject{
            {QStringLiteral("path"), path},
            {QStringLiteral("size"), double(entry.stamp.sizeBytes)},
            {QStringLiteral("modified"), double(entry.stamp.modifiedMs)},
            {QStringLiteral("duration"), entry.probe.duration ? QJsonValue(*entry.probe.duration) : QJsonValue()},
            {QStringLiteral("width"), entry.probe.width},
            {QStringLiteral("height"), entry.probe.height},
            {QStringLiteral("fps"), entry.probe.fps},
            {QStringLiteral("quarterTurns"), entry.probe.quarterTurns},
        });
    }
    return KVSupport::JsonWriter::write(
        QJsonObject{{QStringLiteral("version"), formatVersion}, {QStringLiteral("entries"), entries}},
        KVSupport::JsonWriter::compact());
}

std::optional<VideoProbe> ProbeCache::lookup(const QString &path, const Stamp &stamp) const
{
    const auto entry = m_entries.constFind(path);
    if (entry == m_entries.cend() || entry->stamp != stamp)
        return std::nullopt;
    return entry->probe;
}

bool ProbeCache::insert(const QString &path, const Stamp &stamp, const VideoProbe &probe)
{
    const Entry entry{.stamp = stamp, .probe = probe};
    const auto found = m_entries.constFind(path);
    if (found != m_entries.cend() && *found == entry)
        return false;
    m_entries.insert(path, entry);
    return true;
}

bool ProbeCache::retainOnly(const QSet<QString> &kept)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&](const auto &entry) { return !kept.contains(entry.key()); });
    return m_entries.size() != before;
}
