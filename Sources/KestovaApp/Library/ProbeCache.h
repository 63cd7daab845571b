#pragma once

#include "VideoProbe.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The probes of the recordings folder kept across runs, so that a start
// reads a file of facts instead of opening every recording with libav. An
// entry holds for one path while the file keeps its size and modification
// time; anything else is probed again. Only files found readable are kept:
// one that can't be read is looked at again at every start. The file is only
// a cache: one that doesn't read is rebuilt from the probes, never trusted in
// part.
class ProbeCache
{
public:
    // Where a file's probe was taken: its size and modification time.
    struct Stamp
    {
        qint64 sizeBytes = -1;
        qint64 modifiedMs = -1;

        bool operator==(const Stamp &) const = default;
    };

    // The stamp of the file at `path` now; nullopt when it can't be read.
    static std::optional<Stamp> stampOf(const QString &path);

    // The cache encoded in `bytes`; empty when they don't read as one.
    static ProbeCache decode(const QByteArray &bytes);
    QByteArray encode() const;

    // The probe kept for `path` if it was taken at `stamp`.
    std::optional<VideoProbe> lookup(const QString &path, const Stamp &stamp) const;
    bool contains(const QString &path) const { return m_entries.contains(path); }
    // Keeps `probe` for `path` as taken at `stamp`; true when that changed the cache.
    bool insert(const QString &path, const Stamp &stamp, const VideoProbe &probe);
    // Drops the entries of paths not in `kept`; true when any was dropped.
    bool retainOnly(const QSet<QString> &kept);

    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry
    {
        Stamp stamp;
        VideoProbe probe;

        bool operator==(const Entry &) const = default;
    };
    QHash<QString, Entry> m_entries;
};
