#include "Capture/Log.h"

namespace Log {

Q_LOGGING_CATEGORY(capture, "com.veltrano.kestovarecorder.capture")
Q_LOGGING_CATEGORY(remux, "com.veltrano.kestovarecorder.remux")

} // namespace Log
