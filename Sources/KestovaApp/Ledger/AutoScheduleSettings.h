#pragma once

#include "PrivateFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// state/autoschedule.json: whether approved items go to Buffer and the
// limits draft scheduling plans with. Every reader uses the default record
// when the file is missing or does not decode as a whole.
struct AutoScheduleSettings
{
    bool enabled = true;
    qint64 queueLimit = 10;                  // most posts a channel may hold scheduled
    qint64 horizonDays = 13;                 // how far ahead drafts are placed
    std::optional<qint64> postsPerDay{};     // most reels per channel per day
    std::optional<qint64> textPostsPerDay{}; // most text and image posts per channel per day

    bool operator==(const AutoScheduleSettings &) const = default;

    // Strict: "enabled", "queueLimit" and "horizonDays" required with their
    // types, the per-day values may be missing or null, unknown keys are
    // ignored. The reason is empty when the bytes decoded.
    struct Decoded;
    static Decoded decode(const QByteArray &bytes);
    // Compact, keys in declaration order, absent values left out.
    QByteArray encode() const;

    // root/autoschedule.json, or the default record.
    static AutoScheduleSettings load(const QString &root);
    // The same, and whether a file exists that does not read or decode
    // (then `settings` is the default record, which a caller must not take
    // for the user's choice).
    struct Read;
    static Read read(const QString &root);
    // Crash-safe; callers may drop the error: the previous file stays whole.
    std::optional<KVSupport::PrivateFile::Error> save(const QString &root) const;

    // `save`, for a writer that started from the defaults because the file
    // did not read: a plain file there that still does not read is first
    // moved aside (KVSupport::DamagedFile::setAside at `now`), so the user's
    // pause and limits are kept for a person to look at. When it can't be
    // moved, nothing is written.
    struct Replaced
    {
        std::optional<KVSupport::PrivateFile::Error> error;
        QString setAsidePath; // where the unreadable file went, if it did
    };
    Replaced saveSettingAside(const QString &root, const QDateTime &now) const;
};

struct AutoScheduleSettings::Read
{
    AutoScheduleSettings settings;
    bool unreadable = false;
    QString error; // why the file does not read; empty otherwise
};

struct AutoScheduleSettings::Decoded
{
    std::optional<AutoScheduleSettings> settings;
    QString error;
};
