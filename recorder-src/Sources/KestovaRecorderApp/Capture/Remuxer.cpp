#include "Capture/Remuxer.h"

#include "Capture/AvHandles.h"
#include "Capture/Diagnostics.h"
#include "Capture/Log.h"
#include "DoubleText.h"
#include "FileSystemAccess.h"
#include "Platform/DiagnosticLog.h"
#include "RemuxVerification.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace Remuxer {

namespace {

// What became of the copy, as the status number of the log lines:
// 3 completed, 4 failed.
constexpr int statusCompleted = 3;
constexpr int statusFailed = 4;

struct CopyOutcome
{
    int status = statusFailed;
    std::optional<PlatformError> error;
    // The source held no packet to copy.
    bool empty = false;
    // The end of the last packet read from the source, in seconds.
    std::optional<double> packetSeconds;
    // Where what the source holds whole ends, in seconds, when it holds
    // samples only in part; none when every sample is in the file.
    std::optional<double> wholeSeconds;
};

void diagnostic(const QString &message)
{
    DiagnosticLog::shared().log(message, QDateTime::currentDateTime());
}

// `withStreamInfo` reads into the media to complete what the header leaves
// out of the streams; a duration alone needs only the header. With
// `firstBytes` the file is read as if it ended there.
Av::Input openMedia(const QString &path, bool withStreamInfo, std::optional<qint64> firstBytes = std::nullopt)
{
    AVFormatContext *raw = nullptr;
    Av::Options options;
    QByteArray url = QFile::encodeName(path);
    if (firstBytes) {
        url.prepend("subfile:file:");
        options.set("end", QByteArray::number(*firstBytes).constData());
    }
    if (avformat_open_input(&raw, url.constData(), nullptr, options.get()) < 0)
        return {};
    Av::Input input(raw);
    if (withStreamInfo && avformat_find_stream_info(input.get(), nullptr) < 0)
        return {};
    return input;
}

bool isMediaStream(const AVStream *stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// The container names that can take every audio and video stream of `input`.
QStringList formatsTaking(const AVFormatContext *input)
{
    QStringList names;
    for (const char *name : {"mp4", "mov", "matroska"}) {
        const AVOutputFormat *format = av_guess_format(name, nullptr, nullptr);
        bool takesAll = format != nullptr;
        for (unsigned i = 0; takesAll && i < input->nb_streams; ++i)
            if (isMediaStream(input->streams[i]))
                takesAll =
                    avformat_query_codec(format, input->streams[i]->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1;
        if (takesAll)
            names.append(QString::fromLatin1(name));
    }
    return names;
}

bool hasMediaStream(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (isMediaStream(input->streams[i]))
            return true;
    return false;
}

// A fragmented capture cut off part way through its last fragment still
// names, in that fragment's index, samples that never reached the file. A
// read of one fails; the streams whose next sample lies past the file's
// end are set aside (they hold nothing more), so that the samples of the
// other streams that did reach the file are still read. Whether any stream
// was set aside: none means the failure was something else.
bool setAsideStreamsPastTheEnd(AVFormatContext *input, const std::vector<int> &samplesRead)
{
    const int64_t fileBytes = avio_size(input->pb);
    bool setAside = false;
    for (unsigned i = 0; fileBytes > 0 && i < input->nb_streams; ++i) {
        AVStream *stream = input->streams[i];
        const AVIndexEntry *next = avformat_index_get_entry(stream, samplesRead[i]);
        if (stream->discard != AVDISCARD_ALL && next && next->pos + next->size > fileBytes) {
            stream->discard = AVDISCARD_ALL;
            setAside = true;
        }
    }
    return setAside;
}

// A capture cut off inside its last fragment's samples holds part of them:
// each track's samples lie in one run, so one track may have reached the
// file whole while the next has none of that fragment, and the sample the
// file ends in is cut short (a frame that decodes damaged). What plays
// whole, picture and sound alike, ends where the first track's first
// missing or cut sample begins. None when every sample is in the file; in
// AV_TIME_BASE units.
std::optional<int64_t> wholeUntil(AVFormatContext *input)
{
    const int64_t fileBytes = avio_size(input->pb);
    std::optional<int64_t> until;
    for (unsigned i = 0; fileBytes > 0 && i < input->nb_streams; ++i) {
        AVStream *stream = input->streams[i];
        if (!isMediaStream(stream))
            continue;
        const int count = avformat_index_get_entries_count(stream);
        for (int sample = 0; sample < count; ++sample) {
            const AVIndexEntry *entry = avformat_index_get_entry(stream, sample);
            if (entry->pos + entry->size > fileBytes) {
                const int64_t at = av_rescale_q(entry->timestamp, stream->time_base, AV_TIME_BASE_Q);
                until = std::min(until.value_or(at), at);
                break;
            }
        }
    }
    return until;
}

// Copies every audio and video packet of `input` into a new MPEG-4 file,
// up to its end, to where its tracks stop being whole, or to a failed read
// that the file ending early does not explain; whether the copy is whole
// is decided from the durations.
CopyOutcome copyStreams(AVFormatContext *input, const QString &mp4Path)
{
    CopyOutcome outcome;
    const auto fail = [&outcome](int averror) {
        outcome.error = PlatformError::fromLibav(averror);
        return outcome;
    };

    AVFormatContext *rawOutput = nullptr;
    // The file name stays with the context: moving the index to the front
    // opens the file again by it.
    const QByteArray fileName = QFile::encodeName(mp4Path);
    int result = avformat_alloc_output_context2(&rawOutput, nullptr, "mp4", fileName.constData());
    if (result < 0)
        return fail(result);
    Av::Output output(rawOutput);

    std::vector<int> streamMap(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *source = input->streams[i];
        if (!isMediaStream(source))
            continue;
        AVStream *target = avformat_new_stream(output.get(), nullptr);
        if (!target)
            return fail(AVERROR(ENOMEM));
        if ((result = avcodec_parameters_copy(target->codecpar, source->codecpar)) < 0)
            return fail(result);
        target->codecpar->codec_tag = 0;
        target->time_base = source->time_base;
        streamMap[i] = target->index;
    }

    if ((result = avio_open(&output->pb, fileName.constData(), AVIO_FLAG_WRITE)) < 0)
        return fail(result);
    Av::Options options;
    options.set("movflags", "+faststart");
    if ((result = avformat_write_header(output.get(), options.get())) < 0)
        return fail(result);

    // Packet times start from the earliest time in the source, as the copy's do.
    const int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
    std::vector<int64_t> lastDts(input->nb_streams, AV_NOPTS_VALUE);
    // Each track is copied up to the first sample (in decoding order) at or
    // past that point, so that every frame kept still decodes.
    const std::optional<int64_t> until = wholeUntil(input);
    if (until)
        outcome.wholeSeconds = double(*until - start) / AV_TIME_BASE;
    std::vector<bool> ended(input->nb_streams, false);
    bool copiedAny = false;
    const Av::Packet packet = Av::makePacket();
    std::vector<int> samplesRead(input->nb_streams, 0);
    for (;;) {
        if (av_read_frame(input, packet.get()) < 0) {
            if (!setAsideStreamsPastTheEnd(input, samplesRead))
                break;
            continue;
        }
        const int index = packet->stream_index;
        ++samplesRead[index];
        const AVStream *source = input->streams[index];
        if (streamMap[index] < 0 || packet->dts == AV_NOPTS_VALUE ||
            (lastDts[index] != AV_NOPTS_VALUE && packet->dts <= lastDts[index])) {
            av_packet_unref(packet.get());
            continue;
        }
        if (until && (ended[index] || av_rescale_q(packet->dts, source->time_base, AV_TIME_BASE_Q) >= *until)) {
            ended[index] = true;
            av_packet_unref(packet.get());
            continue;
        }
        lastDts[index] = packet->dts;
        const int64_t endPts = (packet->pts == AV_NOPTS_VALUE ? packet->dts : packet->pts) + packet->duration;
        const double end = double(av_rescale_q(endPts, source->time_base, AV_TIME_BASE_Q) - start) / AV_TIME_BASE;
        outcome.packetSeconds = std::max(outcome.packetSeconds.value_or(0.0), end);

        AVStream *target = output->streams[streamMap[index]];
        av_packet_rescale_ts(packet.get(), source->time_base, target->time_base);
        packet->stream_index = target->index;
        packet->pos = -1;
        if ((result = av_interleaved_write_frame(output.get(), packet.get())) < 0)
            return fail(result);
        copiedAny = true;
    }
    if (!copiedAny) {
        outcome.empty = true; // failed, and no error to tell: the source held nothing to copy
        return outcome;
    }
    if ((result = av_write_trailer(output.get())) < 0)
        return fail(result);
    if ((result = avio_closep(&output->pb)) < 0)
        return fail(result);
    outcome.status = statusCompleted;
    return outcome;
}

// The copy's data reaches the disk before the .mov that it replaces goes.
void syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<double> durationOf(const AVFormatContext *media)
{
    if (media->duration == AV_NOPTS_VALUE || media->duration <= 0)
        return std::nullopt;
    return double(media->duration) / AV_TIME_BASE;
}

QString describeOrNone(const std::optional<PlatformError> &error)
{
    return error ? Diagnostics::describe(*error) : QStringLiteral("no error");
}

RecorderError reportFailedCopy(const CopyOutcome &outcome, const QString &name, const QString &movPath,
                               const QString &mp4Path)
{
    const QString sourceState = Diagnostics::fileState(movPath);
    const QString outputState = Diagnostics::fileState(mp4Path);
    if (!outcome.error) {
        qCCritical(Log::remux, "remux failed: %s status=%d with no error; source %s; output %s", qUtf8Printable(name),
                   outcome.status, qUtf8Printable(sourceState), qUtf8Printable(outputState));
        if (outcome.empty)
            return noFramesError();
        return RecorderError::remuxFailed(QStringLiteral("Unknown export failure (status %1).").arg(outcome.status));
    }
    const PlatformError &error = *outcome.error;
    qCCritical(Log::remux, "remux failed: %s status=%d; source %s; output %s", qUtf8Printable(name), outcome.status,
               qUtf8Printable(sourceState), qUtf8Printable(outputState));
    qCCritical(Log::remux, "remux error: domain=%s code=%lld underlying=%s %lld failedDependencies=none description=%s",
               qUtf8Printable(error.domain), static_cast<long long>(error.code),
               error.underlying ? qUtf8Printable(error.underlying->domain) : "none",
               static_cast<long long>(error.underlying ? error.underlying->code : 0),
               qUtf8Printable(error.description));
    qCCritical(Log::remux, "remux error userInfo: %s", qUtf8Printable(Diagnostics::describe(error)));
    return RecorderError::remuxFailed(Diagnostics::describe(error));
}

QString secondsText(std::optional<double> seconds)
{
    return KVSupport::DoubleText::describe(seconds.value_or(-1.0));
}

} // namespace

std::optional<FragmentedMovie::Layout> cutUnfinishedFragment(const QString &movPath)
{
    const std::optional<qint64> sizeBefore = Diagnostics::fileSize(movPath);
    std::optional<FragmentedMovie::Layout> layout = FragmentedMovie::cutUnusableTail(movPath);
    if (layout && sizeBefore && layout->sizeBytes < *sizeBefore)
        diagnostic(QStringLiteral("cut: %1 after its last whole fragment, at %2 of %3 bytes")
                       .arg(QFileInfo(movPath).fileName())
                       .arg(layout->sizeBytes)
                       .arg(*sizeBefore));
    return layout;
}

std::optional<double> durationSeconds(const QString &path)
{
    const Av::Input media = openMedia(path, false);
    return media ? durationOf(media.get()) : std::nullopt;
}

QString shorterText(std::optional<double> sourceSeconds, std::optional<double> outputSeconds)
{
    const auto whole = [](std::optional<double> seconds) -> qint64 {
        if (!seconds || !std::isfinite(*seconds))
            return 0;
        return static_cast<qint64>(std::trunc(*seconds));
    };
    return QStringLiteral("MP4 is shorter than the source (%1 s of %2 s)")
        .arg(whole(outputSeconds))
        .arg(whole(sourceSeconds));
}

std::optional<RecorderError> remuxToMP4(const QString &movPath, const QString &mp4Path)
{
    const QString name = QFileInfo(movPath).fileName();
    const QString outputName = QFileInfo(mp4Path).fileName();
    qCInfo(Log::remux, "remux start: %s %s -> %s", qUtf8Printable(name),
           qUtf8Printable(Diagnostics::fileState(movPath)), qUtf8Printable(outputName));

    // A capture cut off inside a fragment's index does not open at all:
    // cut after its last whole fragment, it is a movie again.
    const std::optional<FragmentedMovie::Layout> layout = cutUnfinishedFragment(movPath);
    const Av::Input source = openMedia(movPath, true);
    diagnostic(QStringLiteral("remux start: ") + name + u' ' + Diagnostics::fileState(movPath));
    if (!source) {
        qCCritical(Log::remux, "remux failed: %s could not create a passthrough export session", qUtf8Printable(name));
        return RecorderError::remuxFailed(QStringLiteral("Could not create a passthrough export session."));
    }
    const QStringList supported = formatsTaking(source.get());
    if (!hasMediaStream(source.get()) || !supported.contains(QStringLiteral("mp4"))) {
        qCCritical(Log::remux, "remux failed: %s passthrough export cannot write MP4; supported=%s",
                   qUtf8Printable(name), qUtf8Printable(supported.join(u',')));
        return RecorderError::remuxFailed(QStringLiteral("Passthrough export cannot write MP4 for this asset."));
    }

    // A file left by an earlier attempt must never pass for this copy.
    QFile::remove(mp4Path);
    // A copy that can't fit would fill the disk to its last byte (others
    // write there too) and then fail.
    const qint64 needed = roomNeededBytes(Diagnostics::fileSize(movPath).value_or(0));
    const std::optional<qint64> room = FileSystemAccess().availableBytes(QFileInfo(mp4Path).absolutePath());
    if (room && *room < needed) {
        diagnostic(QStringLiteral("remux postponed: %1 needs %2 bytes free, the disk has %3")
                       .arg(name)
                       .arg(needed)
                       .arg(*room));
        return noRoomError();
    }
    const CopyOutcome outcome = copyStreams(source.get(), mp4Path);
    if (outcome.status != statusCompleted) {
        diagnostic(QStringLiteral("remux failed: %1 status=%2 %3")
                       .arg(name)
                       .arg(outcome.status)
                       .arg(describeOrNone(outcome.error)));
        const RecorderError error = reportFailedCopy(outcome, name, movPath, mp4Path);
        // What a failed copy left (a header, part of the media, no index)
        // does not play: beside the .mov under the recording's name it
        // would pass for the recording.
        QFile::remove(mp4Path);
        return outcome.error && outcome.error->isNoSpace() ? noRoomError() : error;
    }

    // A fragmented capture cut off by a crash may carry no overall duration;
    // its packets then tell how long it is. One whose last fragment is
    // unfinished promises that fragment whole: what it holds for certain is
    // its whole fragments, and the copy must hold at least those. One that
    // holds samples only in part is copied up to the first of them, in
    // every track: that, what it holds whole, is what the copy must hold,
    // not the length its index promises (the tracks' fragments need not end
    // together, so the whole fragments may promise more of one track).
    std::optional<double> sourceSeconds = durationOf(source.get()) ? durationOf(source.get()) : outcome.packetSeconds;
    if (outcome.wholeSeconds) {
        sourceSeconds = outcome.wholeSeconds;
    } else if (layout && layout->tail == FragmentedMovie::Tail::unfinishedFragment) {
        const Av::Input whole = openMedia(movPath, true, layout->wholeBytes);
        sourceSeconds = whole ? durationOf(whole.get()) : std::nullopt;
    }
    std::optional<double> outputSeconds;
    if (const Av::Input output = openMedia(mp4Path, false))
        outputSeconds = durationOf(output.get());

    diagnostic(QStringLiteral("remux done: ") + name + u' ' + secondsText(sourceSeconds) + QStringLiteral("s -> ") +
               outputName + u' ' + secondsText(outputSeconds) + QStringLiteral("s ") + Diagnostics::fileState(mp4Path));

    if (!RemuxVerification::outputIsComplete(sourceSeconds, outputSeconds, 1.0)) {
        qCCritical(Log::remux, "remux incomplete: %s source=%fs output=%fs; keeping .mov", qUtf8Printable(name),
                   sourceSeconds.value_or(-1.0), outputSeconds.value_or(-1.0));
        // A copy that is rejected must not stay beside the .mov under the
        // recording's name, where it would pass for the recording.
        QFile::remove(mp4Path);
        return RecorderError::remuxFailed(shorterText(sourceSeconds, outputSeconds));
    }
    syncToDisk(mp4Path);
    qCInfo(Log::remux, "remux completed: %s %s; deleting %s", qUtf8Printable(outputName),
           qUtf8Printable(Diagnostics::fileState(mp4Path)), qUtf8Printable(name));
    QFile::remove(movPath);
    return std::nullopt;
}

} // namespace Remuxer
