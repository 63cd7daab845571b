#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// What is left of a call whose source video was offloaded: enough to keep it
// listed with its facts after the video has gone.
struct OffloadRecord
{
    QDateTime offloadedAt{};
    qint64 sizeBefore = 0;            // bytes of the media file before the offload
    std::optional<double> duration{}; // seconds
    std::optional<QDateTime> startedAt{};
    QString videoName{}; // file name of the offloaded media, such as <stem>.mp4

    bool operator==(const OffloadRecord &) const = default;

    // The records of offloaded.json, one per stem.
    using Map = QMap<QString, OffloadRecord>;

    // The decoded file, or the reason the bytes are not such a file (then
    // `records` is empty and must not be saved back over the file).
    struct Decoded
    {
        Map records;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    // Strict: one JSON object of stem → record; "offloadedAt", "sizeBefore"
    // (an integer) and "videoName" required; dates in whole-second internet
    // date-time form only; unknown keys ignored.
    static Decoded decodeFile(const QByteArray &bytes);

    // Pretty-printed, keys sorted at every level, dates in UTC without a
    // fraction, absent "duration" and "startedAt" left out. None when a
    // record has no JSON form (an invalid date, a duration that is not
    // finite): then nothing is to be written.
    static std::optional<QByteArray> encodeFile(const Map &records);
};
