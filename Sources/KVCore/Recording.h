#pragma once

#include "OffloadRecord.h"
#include "RecorderActivity.h"
#include "RecordingsFolder.h"
#include "VideoProbe.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// One call recording of the recordings folder: its media file, its sidecar as
// this application reads it and the pipeline status derived from the
// workspace. A plain value, rebuilt on every scan of the folder; its identity
// is the stem.
struct Recording
{
    // The sidecar <stem>.json as read here; every key optional, unknown keys
    // ignored. Only read, never written by this type.
    struct Sidecar
    {
        std::optional<QDateTime> startedAt{};
        std::optional<QDateTime> endedAt{}; // absent or null while recording, or when the recorder never finished it
        std::optional<QString> roomCode{};
        std::optional<QString> callName{};
        std::optional<QString> videoDevice{};
        std::optional<QString> audioDevice{};
        std::optional<bool> fallbackUsed{};
        std::optional<bool> interrupted{};
        std::optional<QStringList> notes{};
        std::optional<bool> imported{};
        std::optional<QString> title{};
        std::optional<bool> audioOnly{};

        bool operator==(const Sidecar &) const = default;

        // The most a sidecar file may hold (see RecordingsFolder.h).
        static constexpr qint64 maxBytes = KVSupport::RecordingsFolder::sidecarMaxBytes;

        // The sidecar at `path`; absent when the file is missing, unreadable,
        // larger than `maxBytes` (not read), not a JSON object, has a key of
        // the wrong type or a bad date.
        static std::optional<Sidecar> load(const QString &path);
        static std::optional<Sidecar> decode(const QByteArray &bytes);
    };

    // Where a recording stands in the pipeline.
    struct Status
    {
        enum class Kind {
            Recording,
            New,
            Transcribed,
            Rendered,
            // The last part of a call the recorder paused because the disk
            // has no room for the next part: not written, but the call goes
            // on in a new part once there is room.
            Paused,
        };
        Kind kind = Kind::New;
        int reelCount = 0; // only for Rendered

        static Status rendered(int count) { return {Kind::Rendered, count}; }

        // "Recording…", "Paused: the disk is full", "New", "Transcribed",
        // "1 reel", "3 reels".
        QString label() const;
        // The call is not over: it is being recorded, or paused until the
        // disk has room. Its files are still the recorder's: nothing is
        // transcribed, searched, offloaded or deleted meanwhile.
        bool callUnderWay() const { return kind == Kind::Recording || kind == Kind::Paused; }

        bool operator==(const Status &) const = default;
    };

    // Why the media file can't be read, once the store has looked: nothing
    // in it plays. The store decides it only for a file that has stopped
    // changing, so a capture or a copy under way is not taken for one.
    enum class Unreadable {
        None,     // readable, or not looked at yet
        Empty,    // 0 bytes
        NoMedia,  // no audio or video that libav can open
        NoFrames, // audio or video streams, but not one frame of them decodes
    };

    // The date a recorder-style stem names and its optional part number.
    struct StemParts
    {
        QDateTime date;
        std::optional<QString> part{}; // the digits as written
        bool operator==(const StemParts &) const = default;
    };

    QString stem{};
    QString url{}; // absolute path of the media file, or where it would be when missing
    qint64 fileSize = 0;
    std::optional<Sidecar> sidecar{};
    Status status{};
    std::optional<VideoProbe> probe{};
    std::optional<OffloadRecord> offload{};
    bool videoMissing = false;
    qint64 modifiedMs = -1; // the media file's modification time as listed; -1 when missing
    Unreadable unreadable = Unreadable::None;

    bool operator==(const Recording &) const = default;

    QString id() const { return stem; }

    // The sidecar's start, else the date in the stem (read in `zone`).
    std::optional<QDateTime> startedAt(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    // End minus start in seconds when both are known; negative when the end lies before the start.
    std::optional<double> callDuration(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    // The length to show: growing while recording, else the probe's, the
    // offload record's, or the call's.
    std::optional<double> duration(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    // When the call ended: the sidecar's end, else, for a finished
    // recording whose recorder never wrote one (it stopped on a full disk,
    // or crashed), the sidecar's start plus the length of the file kept.
    // Absent while recording, and while neither is known.
    std::optional<QDateTime> endedAt() const;
    // The saved file is clearly shorter than the call (under 90 % and more than 30 s short).
    bool stoppedEarly(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    QStringList warnings(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    // The warning of a recording left as its capture's .mov.
    static QString keptAsMovWarning();
    bool isAudioOnly() const;
    // The pill's and the source tab's word for a file that can't be read.
    static QString unreadableLabel();
    // Why the file can't be read, for the user; none while it can be.
    std::optional<QString> unreadableReason() const;
    // The imported title, else the human title of the stem, else the stem
    // with blanks for underscores (and U+FFFD for a byte of its file name
    // that is not UTF-8).
    QString title(const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // A stem this application may list and build paths from: not empty, not
    // "." or "..", and without "/" (or a NUL), so that jobs/<stem>,
    // output/<stem> and thumbs/<stem>.jpg stay inside their folders.
    static bool isSafeStem(const QString &stem);

    // "YYYY-MM-DD_HHMM" with an optional "-<digits>" part, read as local wall
    // time in `zone`; absent for any other stem or a date the calendar lacks.
    static std::optional<StemParts> stemParts(const QString &stem, const QTimeZone &zone = QTimeZone::systemTimeZone());

    // A media file written to less than this before now (or after it, by
    // a clock set otherwise) is still being written: the recorder adds to
    // its capture every few seconds, and to the .mp4 while it converts.
    static constexpr qint64 writingWindowSeconds = 120;
    // No call being recorded started longer ago than this: an open sidecar
    // as old is a recording its recorder never finished, or one restored
    // from a backup, however fresh its file.
    static constexpr qint64 openRecordingWindowSeconds = 43200; // 12 hours

    // The recorder's word decides first (`recorder`): the last part of a
    // call it paused for room is `Paused`; a stem it writes is `Recording`.
    // Where it has said nothing yet of the recording (it was not asked, it
    // doesn't say, or the recording was written after it was asked), the
    // files decide: recording while the sidecar is open, started less than
    // `openRecordingWindowSeconds` before `now`, and one of its media files
    // was written to within `writingWindowSeconds` of `now` (`lastWritten`,
    // the newest of them; absent when the folder holds none yet, as the
    // sidecar is written before the capture's file). Once the recorder has
    // spoken, a recording it doesn't name is not being recorded, and with no
    // recorder running nothing is. Else rendered by reel files, transcribed
    // by jobs/<stem>/words_all.json under `workspace`, else new.
    // (Named apart from the `status` field, which it fills at scan time.)
    static Status statusOf(const QString &stem, const std::optional<Sidecar> &sidecar, const QString &workspace,
                           const std::optional<QDateTime> &lastWritten, const QDateTime &now,
                           const RecorderActivity &recorder = {});

    // The .mp4 files (any letter case, hidden ones skipped) directly in
    // output/<stem> under `workspace`, as absolute paths in natural name order.
    static QStringList reelFiles(const QString &stem, const QString &workspace);

    // "Today", "Yesterday" or the weekday, day and month (with the year when
    // it is not the year of `now`), in the current locale.
    static QString dayName(const QDateTime &date, const QDateTime &now,
                           const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Day name and time of the stem date, with " · part N" for a part.
    static std::optional<QString> humanTitle(const QString &stem, const QDateTime &now,
                                             const QTimeZone &zone = QTimeZone::systemTimeZone());
};
