#include "Capture/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

PlatformError PlatformError::fromLibav(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    PlatformError error{.domain = QStringLiteral("libav"),
                        .code = averror,
                        .description = QString::fromUtf8(text),
                        .underlying = std::nullopt};
    // AVERROR(e) is -e for errno values; libav's own codes are tagged and
    // far outside errno's range.
    const int posix = -averror;
    if (posix > 0 && posix < 4096)
        error.underlying = Underlying{.domain = QStringLiteral("errno"), .code = posix};
    return error;
}

bool PlatformError::isNoSpace() const
{
    return underlying && underlying->domain == u"errno" && underlying->code == ENOSPC;
}
