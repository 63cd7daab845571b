#include "Capture/LibavLog.h"

#include "Platform/DiagnosticLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <string>

namespace {

std::atomic<DiagnosticLog *> target{nullptr};

// libav hands over a line in pieces; each thread gathers its own.
thread_local std::string pendingLine;
thread_local int printPrefix = 1;

void forward(void *context, int level, const char *format, va_list arguments)
{
    DiagnosticLog *log = target.load();
    if (!log || (level & 0xff) > AV_LOG_WARNING)
        return;
    char piece[1024];
    av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &printPrefix);
    pendingLine += piece;
    if (pendingLine.empty() || pendingLine.back() != '\n')
        return;
    const QString line = QString::fromUtf8(pendingLine).trimmed();
    pendingLine.clear();
    if (!line.isEmpty())
        log->log(QStringLiteral("libav: ") + line);
}

} // namespace

namespace LibavLog {

void install(DiagnosticLog &log)
{
    target.store(&log);
    av_log_set_callback(forward);
}

} // namespace LibavLog
