#include "Capture/MovieWriter.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// Larger than a 5-second fragment at the capture's bit rates (about 3 MB),
// so that each fragment reaches the file in a single write.
constexpr int sinkBufferBytes = 16 * 1024 * 1024;

} // namespace

// The movie's file: a descriptor and the libav I/O context that writes to it.
class MovieWriter::FileSink
{
public:
    static std::unique_ptr<FileSink> open(const QString &path, int &averror)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            averror = AVERROR(errno);
            return {};
        }
        std::unique_ptr<FileSink> sink(new FileSink(fd));
        auto *buffer = static_cast<unsigned char *>(av_malloc(sinkBufferBytes));
        if (buffer)
            sink->m_io = avio_alloc_context(buffer, sinkBufferBytes, 1, sink.get(), nullptr, &FileSink::writeAll,
                                            &FileSink::seek);
        if (!sink->m_io) {
            av_free(buffer);
            averror = AVERROR(ENOMEM);
            return {};
        }
        return sink;
    }

    ~FileSink()
    {
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        ::close(m_fd);
    }
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    AVIOContext *io() const { return m_io; }
    // Bytes handed to the file so far; on the writer thread.
    int64_t bytesWritten() const { return m_bytesWritten; }

private:
    explicit FileSink(int fd) : m_fd(fd) {}

    // libav's write callback of this version takes a non-const buffer.
    static int writeAll(void *opaque, uint8_t *data, int size)
    {
        auto *sink = static_cast<FileSink *>(opaque);
        int done = 0;
        while (done < size) {
            const ssize_t written = ::write(sink->m_fd, data + done, size_t(size - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return AVERROR(written < 0 ? errno : EIO);
            done += int(written);
            sink->m_bytesWritten += written;
        }
        return size;
    }

    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        const int fd = static_cast<FileSink *>(opaque)->m_fd;
        if (whence & AVSEEK_SIZE) {
            struct stat info
            {
            };
            return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
        }
        const off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return position < 0 ? AVERROR(errno) : int64_t(position);
    }

    int m_fd;
    AVIOContext *m_io = nullptr;
    int64_t m_bytesWritten = 0;
};

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter()
{
    m_queue.close();
    if (m_thread.joinable())
        m_thread.join();
    // The context's pb belongs to the sink, not to the context.
    if (m_output)
        m_output->pb = nullptr;
}

std::unique_ptr<MovieWriter> MovieWriter::create(const QString &path, const AVCodecContext *video,
                                                 const AVCodecContext *audio, PlatformError &error)
{
    std::unique_ptr<MovieWriter> writer(new MovieWriter);
    const auto fail = [&error](int averror) {
        error = PlatformError::fromLibav(averror);
        return std::unique_ptr<MovieWriter>();
    };
    int result = 0;
    writer->m_sink = FileSink::open(path, result);
    if (!writer->m_sink)
        return fail(result);
    AVFormatContext *raw = nullptr;
    if ((result = avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr)) < 0)
        return fail(result);
    writer->m_output.reset(raw);
    raw->pb = writer->m_sink->io();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Each packet handed over is pushed to the file at once; the muxer holds
    // a fragment back until it is whole, so this writes whole fragments.
    raw->flush_packets = 1;
    // Strict interleaving: a stream that has gone quiet (a hung camera) holds
    // the others back instead of letting them write sound-only fragments
    // after libav's default 10 s. Otherwise the file keeps growing and the
    // watchdog never sees the stall. The backlog stays small: the watchdog
    // ends a capture that makes no progress for 10 s.
    raw->max_interleave_delta = 0;

    for (const AVCodecContext *encoder : {video, audio}) {
        if (!encoder)
            continue;
        AVStream *stream = avformat_new_stream(raw, nullptr);
        if (!stream)
            return fail(AVERROR(ENOMEM));
        if ((result = avcodec_parameters_from_context(stream->codecpar, encoder)) < 0)
            return fail(result);
        stream->time_base = encoder->time_base;
        if (encoder == video) {
            stream->avg_frame_rate = encoder->framerate;
            writer->m_videoStream = stream->index;
        } else {
            writer->m_audioStream = stream->index;
        }
    }
    Av::Options options;
    options.set("movflags", "+empty_moov");
    options.set("frag_duration", "5000000");
    if ((result = avformat_write_header(raw, options.get())) < 0)
        return fail(result);
    return writer;
}

void MovieWriter::start(FinishHandler onFinish)
{
    m_thread = std::thread([this, onFinish = std::move(onFinish)] { run(onFinish); });
}

void MovieWriter::write(Av::Packet packet, int stream, AVRational timeBase)
{
    m_queue.pushWaiting(Item{.packet = std::move(packet), .stream = stream, .timeBase = timeBase});
}

void MovieWriter::endStream(int stream)
{
    m_queue.pushWaiting(Item{.packet = nullptr, .stream = stream, .timeBase = {1, 1}});
}

double MovieWriter::recordedSeconds() const
{
    double shortest = std::numeric_limits<double>::infinity();
    for (int stream : {m_videoStream, m_audioStream})
        if (stream >= 0)
            shortest = std::min(shortest, m_writtenSeconds[stream].load());
    return shortest;
}

double MovieWriter::streamSeconds(int stream) const
{
    return stream >= 0 ? m_writtenSeconds[stream].load() : 0.0;
}

void MovieWriter::run(const FinishHandler &onFinish)
{
    AVFormatContext *output = m_output.get();
    int open = int(output->nb_streams);
    std::optional<PlatformError> error;
    while (open > 0) {
        std::optional<Item> item = m_queue.pop();
        if (!item)
            break; // the writer is being destroyed
        if (!item->packet) {
            --open;
            continue;
        }
        AVPacket *packet = item->packet.get();
        const AVStream *stream = output->streams[item->stream];
        const double end = double(packet->pts + packet->duration) * av_q2d(item->timeBase);
        packet->stream_index = item->stream;
        av_packet_rescale_ts(packet, item->timeBase, stream->time_base);
        // A fragment the muxer writes holds none of the packet that made it
        // write, and nothing past what every stream had given before.
        const double givenBefore = recordedSeconds();
        const int64_t bytesBefore = m_sink->bytesWritten();
        const int result = av_interleaved_write_frame(output, packet);
        if (result < 0) {
            error = PlatformError::fromLibav(result);
            break;
        }
        if (m_sink->bytesWritten() > bytesBefore && givenBefore > m_fileSeconds.load())
            m_fileSeconds = givenBefore;
        double previous = m_writtenSeconds[item->stream].load();
        while (end > previous && !m_writtenSeconds[item->stream].compare_exchange_weak(previous, end)) {
        }
    }
    m_queue.close();
    if (!error) {
        if (const int result = av_write_trailer(output); result < 0)
            error = PlatformError::fromLibav(result);
    }
    avio_flush(output->pb);
    if (!error && output->pb->error < 0)
        error = PlatformError::fromLibav(output->pb->error);
    onFinish(error);
}
