#include "Recording.h"

#include "DateSkeleton.h"
#include "Format.h"
#include "InternetDate.h"
#include "LocalPath.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Created once, on first use, under the language's thread-safe static
// initialisation; only read afterwards.
const QRegularExpression &stemRegex()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})_(\\d{2})(\\d{2})(?:-(\\d+))?$"));
    return pattern;
}

// One optional key of the sidecar object: absent or null leaves the field
// empty; any other type than the field's fails the whole sidecar.
class SidecarReader
{
public:
    explicit SidecarReader(const QJsonObject &object) : m_object(object) {}

    bool failed() const { return m_failed; }

    template <typename T, typename Convert>
    std::optional<T> read(const QString &key, QJsonValue::Type type, Convert convert)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (value.type() != type) {
            m_failed = true;
            return std::nullopt;
        }
        std::optional<T> result = convert(value);
        if (!result)
            m_failed = true;
        return result;
    }

    std::optional<QString> text(const QString &key)
    {
        return read<QString>(key, QJsonValue::String, [](const QJsonValue &v) { return std::optional(v.toString()); });
    }

    std::optional<bool> flag(const QString &key)
    {
        return read<bool>(key, QJsonValue::Bool, [](const QJsonValue &v) { return std::optional(v.toBool()); });
    }

    std::optional<QDateTime> date(const QString &key)
    {
        return read<QDateTime>(key, QJsonValue::String, [](const QJsonValue &v) {
            return KVSupport::InternetDate::parse(v.toString(), KVSupport::InternetDate::Fraction::Accepted);
        });
    }

    std::optional<QStringList> texts(const QString &key)
    {
        return read<QStringList>(key, QJsonValue::Array, [](const QJsonValue &v) -> std::optional<QStringList> {
            QStringList list;
            for (const QJsonValue &item : v.toArray()) {
                if (!item.isString())
                    return std::nullopt;
                list.append(item.toString());
            }
            return list;
        });
    }

private:
    QJsonObject m_object;
    bool m_failed = false;
};

// File-browser order: runs of digits compare by their value, the text
// between them without regard to case (in the locale's order). Done by hand
// because the collator's own numeric mode is not honoured in every locale.
int naturalCompare(const QString &a, const QString &b, const QCollator &collator)
{
    static const QRegularExpression runs(QStringLiteral("\\d+|\\D+"));
    QRegularExpressionMatchIterator left = runs.globalMatch(a);
    QRegularExpressionMatchIterator right = runs.globalMatch(b);
    while (left.hasNext() && right.hasNext()) {
        const QString x = left.next().captured();
        const QString y = right.next().captured();
        int order = 0;
        if (x.front().isDigit() && y.front().isDigit()) {
            const auto significant = [](const QString &digits) {
                qsizetype zeros = 0;
                while (zeros < digits.size() - 1 && digits[zeros] == u'0')
                    ++zeros;
                return digits.mid(zeros);
            };
            const QString u = significant(x);
            const QString v = significant(y);
            order = u.size() != v.size() ? (u.size() < v.size() ? -1 : 1) : u.compare(v);
        } else {
            order = collator.compare(x.toCaseFolded(), y.toCaseFolded());
        }
        if (order != 0)
            return order;
    }
    return int(left.hasNext()) - int(right.hasNext());
}

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

} // namespace

std::optional<Recording::Sidecar> Recording::Sidecar::load(const QString &path)
{
    const std::optional<QByteArray> bytes = KVSupport::RecordingsFolder::readSidecar(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

std::optional<Recording::Sidecar> Recording::Sidecar::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    SidecarReader reader(document.object());
    Sidecar sidecar{
        .startedAt = reader.date(QStringLiteral("startedAt")),
        .endedAt = reader.date(QStringLiteral("endedAt")),
        .roomCode = reader.text(QStringLiteral("roomCode")),
        .callName = reader.text(QStringLiteral("callName")),
        .videoDevice = reader.text(QStringLiteral("videoDevice")),
        .audioDevice = reader.text(QStringLiteral("audioDevice")),
        .fallbackUsed = reader.flag(QStringLiteral("fallbackUsed")),
        .interrupted = reader.flag(QStringLiteral("interrupted")),
        .notes = reader.texts(QStringLiteral("notes")),
        .imported = reader.flag(QStringLiteral("imported")),
        .title = reader.text(QStringLiteral("title")),
        .audioOnly = reader.flag(QStringLiteral("audioOnly")),
    };
    if (reader.failed())
        return std::nullopt;
    return sidecar;
}

QString Recording::Status::label() const
{
    switch (kind) {
    case Kind::Recording:
        return QStringLiteral("Recording\u2026");
    case Kind::Paused:
        return QStringLiteral("Paused: the disk is full");
    case Kind::New:
        return QStringLiteral("New");
    case Kind::Transcribed:
        return QStringLiteral("Transcribed");
    case Kind::Rendered:
        return reelCount == 1 ? QStringLiteral("1 reel") : QStringLiteral("%1 reels").arg(reelCount);
    }
    return {};
}

bool Recording::isSafeStem(const QString &stem)
{
    return !stem.isEmpty() && stem != u"." && stem != u".." && !stem.contains(u'/') && !stem.contains(QChar(0));
}

std::optional<Recording::StemParts> Recording::stemParts(const QString &stem, const QTimeZone &zone)
{
    const QRegularExpressionMatch match = stemRegex().match(stem);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    const QDateTime moment(date, time, zone);
    if (!date.isValid() || !time.isValid() || !moment.isValid())
        return std::nullopt;
    StemParts parts{.date = moment, .part = std::nullopt};
    if (match.hasCaptured(6))
        parts.part = match.captured(6);
    return parts;
}

std::optional<QDateTime> Recording::startedAt(const QTimeZone &zone) const
{
    if (sidecar && sidecar->startedAt)
        return sidecar->startedAt;
    if (const std::optional<StemParts> parts = stemParts(stem, zone))
        return parts->date;
    return std::nullopt;
}

std::optional<double> Recording::callDuration(const QTimeZone &zone) const
{
    const std::optional<QDateTime> start = startedAt(zone);
    if (!start || !sidecar || !sidecar->endedAt)
        return std::nullopt;
    return double(start->msecsTo(*sidecar->endedAt)) / 1000.0;
}

std::optional<double> Recording::duration(const QDateTime &now, const QTimeZone &zone) const
{
    if (status.kind == Status::Kind::Recording) {
        if (const std::optional<QDateTime> start = startedAt(zone)) {
            const QDateTime end = sidecar && sidecar->endedAt ? *sidecar->endedAt : now;
            return double(start->msecsTo(end)) / 1000.0;
        }
    }
    if (probe && probe->duration)
        return probe->duration;
    if (offload && offload->duration)
        return offload->duration;
    return callDuration(zone);
}

namespace {

// The length of the file that was kept: the probe's, else the one recorded
// at offload.
std::optional<double> savedLength(const Recording &recording)
{
    if (recording.probe && recording.probe->duration)
        return recording.probe->duration;
    if (recording.offload && recording.offload->duration)
        return recording.offload->duration;
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> Recording::endedAt() const
{
    if (!sidecar || status.kind == Status::Kind::Recording)
        return std::nullopt;
    if (sidecar->endedAt)
        return sidecar->endedAt;
    const std::optional<double> length = savedLength(*this);
    if (!sidecar->startedAt || !length)
        return std::nullopt;
    return sidecar->startedAt->addMSecs(qRound64(*length * 1000));
}

bool Recording::stoppedEarly(const QTimeZone &zone) const
{
    if (status.callUnderWay())
        return false;
    const std::optional<double> call = callDuration(zone);
    const std::optional<double> saved = savedLength(*this);
    if (!call || !saved)
        return false;
    return *saved<0.9 * *call && * call - *saved> 30.0;
}

QString Recording::keptAsMovWarning()
{
    return QStringLiteral("Kept as .mov (not remuxed to .mp4).");
}

QStringList Recording::warnings(const QTimeZone &zone) const
{
    QStringList lines;
    if (stoppedEarly(zone)) {
        lines.append(QStringLiteral("The recorder stopped early: only %1 of this %2 call was saved.")
                         .arg(Format::clock(*savedLength(*this)), Format::clock(*callDuration(zone))));
    }
    if (sidecar && sidecar->fallbackUsed == true)
        lines.append(QStringLiteral("Recorded with the fallback device."));
    if (sidecar && sidecar->interrupted == true)
        lines.append(QStringLiteral("The recording was interrupted."));
    if (lowerSuffix(url) == u"mov" && !(sidecar && sidecar->imported == true))
        lines.append(keptAsMovWarning());
    if (sidecar && sidecar->notes)
        lines.append(*sidecar->notes);
    return lines;
}

bool Recording::isAudioOnly() const
{
    if (sidecar && sidecar->audioOnly == true)
        return true;
    const QString suffix = lowerSuffix(url);
    return suffix == u"m4a" || suffix == u"mp3" || suffix == u"wav";
}

QString Recording::unreadableLabel()
{
    return QStringLiteral("Can't be read");
}

std::optional<QString> Recording::unreadableReason() const
{
    switch (unreadable) {
    case Unreadable::None:
        return std::nullopt;
    case Unreadable::Empty:
        return QStringLiteral("The file is empty: nothing was saved in it, so there's nothing to transcribe or "
                              "analyse.");
    case Unreadable::NoMedia:
        return QStringLiteral("The file holds no audio or video that can be read. It may have been cut short while "
                              "it was saved or copied, or it isn't a recording.");
    case Unreadable::NoFrames:
        return QStringLiteral("Not one frame of the file's audio or video can be decoded. It may have been cut "
                              "short or damaged.");
    }
    return std::nullopt;
}

QString Recording::title(const QDateTime &now, const QTimeZone &zone) const
{
    if (sidecar && sidecar->imported == true && sidecar->title && !sidecar->title->isEmpty())
        return *sidecar->title;
    if (const std::optional<QString> human = humanTitle(stem, now, zone))
        return *human;
    return KVSupport::LocalPath::shown(stem).replace(u'_', u' ');
}

namespace {

// What the files say of an open sidecar: a capture started lately whose
// file is being written, or whose file is not there yet.
bool writtenByTheFiles(const std::optional<Recording::Sidecar> &sidecar, const std::optional<QDateTime> &lastWritten,
                       const QDateTime &now)
{
    if (!sidecar || !sidecar->startedAt || sidecar->endedAt)
        return false;
    if (sidecar->startedAt->msecsTo(now) >= Recording::openRecordingWindowSeconds * 1000)
        return false;
    return !lastWritten || qAbs(lastWritten->msecsTo(now)) < Recording::writingWindowSeconds * 1000;
}

// The recorder has said nothing of this recording yet: it was not asked,
// or it was asked before the recording was last written (or began). A
// start is written in whole seconds, and some disks keep times no finer:
// what happened within that of the question may have followed it.
bool unheard(const RecorderActivity &recorder, const std::optional<Recording::Sidecar> &sidecar,
             const std::optional<QDateTime> &lastWritten)
{
    if (recorder.source == RecorderActivity::Source::Unknown)
        return true;
    constexpr qint64 coarsestTimeMs = 2000;
    const std::optional<QDateTime> latest = lastWritten ? lastWritten : sidecar ? sidecar->startedAt : std::nullopt;
    return latest && latest->msecsTo(recorder.heardAt) < coarsestTimeMs;
}

} // namespace

Recording::Status Recording::statusOf(const QString &stem, const std::optional<Sidecar> &sidecar,
                                      const QString &workspace, const std::optional<QDateTime> &lastWritten,
                                      const QDateTime &now, const RecorderActivity &recorder)
{
    if (recorder.source == RecorderActivity::Source::Told) {
        if (recorder.pausedAfter == stem)
            return {Status::Kind::Paused};
        if (recorder.writing.contains(stem))
            return {Status::Kind::Recording};
    }
    if (unheard(recorder, sidecar, lastWritten) && writtenByTheFiles(sidecar, lastWritten, now))
        return {Status::Kind::Recording};
    const QStringList reels = reelFiles(stem, workspace);
    if (!reels.isEmpty())
        return Status::rendered(int(reels.size()));
    if (isSafeStem(stem) &&
        QFileInfo::exists(workspace + QStringLiteral("/jobs/") + stem + QStringLiteral("/words_all.json")))
        return {Status::Kind::Transcribed};
    return {Status::Kind::New};
}

QStringList Recording::reelFiles(const QString &stem, const QString &workspace)
{
    if (!isSafeStem(stem))
        return {};
    QFileInfoList entries = QDir(workspace + QStringLiteral("/output/") + stem)
                                .entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    entries.removeIf([](const QFileInfo &entry) { return entry.suffix().toLower() != u"mp4"; });
    const QCollator collator;
    std::stable_sort(entries.begin(), entries.end(), [&](const QFileInfo &a, const QFileInfo &b) {
        return naturalCompare(a.fileName(), b.fileName(), collator) < 0;
    });
    QStringList paths;
    for (const QFileInfo &entry : std::as_const(entries))
        paths.append(entry.absoluteFilePath());
    return paths;
}

QString Recording::dayName(const QDateTime &date, const QDateTime &now, const QTimeZone &zone)
{
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return DateSkeleton::format(
        date, day.year() == today.year() ? QStringLiteral("EEEdMMM") : QStringLiteral("EEEdMMMy"), zone);
}

std::optional<QString> Recording::humanTitle(const QString &stem, const QDateTime &now, const QTimeZone &zone)
{
    const std::optional<StemParts> parts = stemParts(stem, zone);
    if (!parts)
        return std::nullopt;
    QString title = dayName(parts->date, now, zone) + QStringLiteral(", ") + Format::time(parts->date);
    if (parts->part)
        title += QStringLiteral(" \u00B7 part ") + *parts->part;
    return title;
}
