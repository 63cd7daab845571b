#pragma once

#include <QtCore/QLoggingCategory>

// The recorder's two log channels, beside the diagnostic file log: the
// capture engine's finish reports and the stop of a recording go to
// `Log::capture`, the conversion to MPEG-4 to `Log::remux`.
namespace Log {

Q_DECLARE_LOGGING_CATEGORY(capture)
Q_DECLARE_LOGGING_CATEGORY(remux)

} // namespace Log
