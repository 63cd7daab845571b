#include "Capture/LibavLog.h"

#include "Platform/DiagnosticLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

namespace {

std::atomic<DiagnosticLog *> target{nullptr};

// libav hands over a line in pieces; each thread gathers its own.
thread_local std::string pendingLine;
thread_local int printPrefix = 1;

// A message libav repeats (one per frame, say) is written once, with a
// count when another one follows, so it cannot push the log's history out.
std::mutex repeatMutex;
QString lastLine;
int repeats = 0;

void write(DiagnosticLog &log, const QString &line)
{
    const std::lock_guard lock(repeatMutex);
    if (line == lastLine) {
        ++repeats;
        return;
    }
    if (repeats > 0)
        log.log(QStringLiteral("libav: last message repeated %1 times").arg(repeats));
    lastLine = line;
    repeats = 0;
    log.log(QStringLiteral("libav: ") + line);
}

void forward(void *context, int level, const char *format, va_list arguments)
{
    DiagnosticLog *log = target.load();
    if (!log || (level & 0xff) > AV_LOG_WARNING)
        return;
    char piece[1024];
    const int length = av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &printPrefix);
    pendingLine += piece;
    // A piece cut off at the buffer's end ends its line here.
    if (length < int(sizeof piece) && (pendingLine.empty() || pendingLine.back() != '\n'))
        return;
    const QString line = QString::fromUtf8(pendingLine).trimmed();
    pendingLine.clear();
    if (!line.isEmpty())
        write(*log, line);
}

} // namespace

namespace LibavLog {

void install(DiagnosticLog &log)
{
    target.store(&log);
    av_log_set_callback(forward);
}

} // namespace LibavLog
