#include "DetailFacts.h"

#include "Format.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The en dash with a blank on each side.
const QString dash = QStringLiteral(" \u2013 ");

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The start and the end of the call: the sidecar's end, else "now" while
// it is being recorded, else the start plus the file's length (a sidecar
// that can't be read, or one whose recorder never wrote the end, says
// nothing of a finished file being recorded still), else the start alone.
QString timeSpan(const Recording &recording, const QDateTime &start, const QDateTime &now, const QTimeZone &zone)
{
    if (recording.sidecar && recording.sidecar->endedAt)
        return Format::time(start) + dash + Format::time(*recording.sidecar->endedAt);
    if (recording.status.kind == Recording::Status::Kind::Recording)
        return Format::time(start) + dash + QStringLiteral("now");
    if (const std::optional<double> length = recording.duration(now, zone))
        return Format::time(start) + dash + Format::time(start.addMSecs(qRound64(*length * 1000)));
    return Format::time(start);
}

} // namespace

DetailFacts DetailFacts::of(const Recording &recording, const QDateTime &now, const QTimeZone &zone)
{
    DetailFacts facts;
    const bool recordingNow = recording.status.kind == Recording::Status::Kind::Recording;
    if (const std::optional<QDateTime> start = recording.startedAt(zone)) {
        facts.rows.append({QStringLiteral("Date"), Format::longDate(*start)});
        facts.rows.append({QStringLiteral("Time"), timeSpan(recording, *start, now, zone)});
    }
    const std::optional<double> duration = recording.duration(now, zone);
    facts.rows.append({QStringLiteral("Length"), duration ? Format::clock(*duration) : QStringLiteral("\u2026")});
    facts.rows.append({QStringLiteral("Size"), Format::fileSize(recording.fileSize)});
    QString video = QStringLiteral("\u2026");
    // A sound file has no picture to wait for.
    if (recording.isAudioOnly())
        video = QStringLiteral("None (audio only)");
    else if (recording.probe)
        video = recording.probe->resolutionLabel();
    else if (recordingNow)
        video = QStringLiteral("Recording\u2026");
    facts.rows.append({QStringLiteral("Video"), video});
    if (recording.sidecar) {
        const Recording::Sidecar &sidecar = *recording.sidecar;
        // A device the recorder could not name is still a fact, said in words.
        if (sidecar.videoDevice)
            facts.rows.append({QStringLiteral("Camera"), sidecar.videoDevice->isEmpty()
                                                             ? QStringLiteral("Unknown camera")
                                                             : *sidecar.videoDevice});
        if (sidecar.audioDevice)
            facts.rows.append({QStringLiteral("Microphone"), sidecar.audioDevice->isEmpty()
                                                                 ? QStringLiteral("Unknown microphone")
                                                                 : *sidecar.audioDevice});
        facts.room = nonEmpty(sidecar.roomCode);
        facts.callName = nonEmpty(sidecar.callName);
    }
    facts.warnings = recording.warnings(zone);
    // A capture in progress is always a .mov: it is not left as one yet;
    // nor is a paused call's part, which is converted once there is room.
    if (recording.status.callUnderWay())
        facts.warnings.removeAll(Recording::keptAsMovWarning());
    if (recording.status.kind == Recording::Status::Kind::Paused)
        facts.warnings.prepend(QStringLiteral("Recording paused: the disk is full. The call goes on in a new part "
                                              "once there is room."));
    return facts;
}

TranscriptFile TranscriptFile::probe(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {};
        return {State::Unreadable, QString::fromLocal8Bit(std::strerror(error))};
    }
    if (!S_ISREG(info.st_mode))
        return {State::Unreadable, QStringLiteral("not a regular file")};
    return {info.st_size > 0 ? State::Ready : State::Empty, {}};
}

namespace TranscriptStatus {

QString text(Queue queue, bool offloaded, const TranscriptFile &file)
{
    switch (queue) {
    case Queue::Running:
        return QStringLiteral("Transcribing\u2026");
    case Queue::Queued:
        return QStringLiteral("Queued");
    case Queue::Failed:
        // As the recording's row says it; an offloaded one is told by its files.
        if (!offloaded)
            return QStringLiteral("Transcription failed");
        break;
    case Queue::Idle:
        break;
    }
    switch (file.state) {
    case TranscriptFile::State::Missing:
        return offloaded ? QStringLiteral("Offloaded") : QStringLiteral("Not yet");
    case TranscriptFile::State::Ready:
        return QStringLiteral("Ready");
    case TranscriptFile::State::Empty:
        return QStringLiteral("No speech found");
    case TranscriptFile::State::Unreadable:
        return QStringLiteral("Unreadable");
    }
    return {};
}

} // namespace TranscriptStatus
