#pragma once

#include <QString>

namespace KVSupport::ByteCount {

enum class Units {
    BytesAndUp,           // "999 bytes", "1 KB" … "2 TB"
    KilobytesToGigabytes, // anything under a kilobyte but zero reads "1 KB"; nothing past GB
};

// A size in decimal units, as a file browser shows it: "Zero KB", "532 KB",
// "12.3 MB", "1.25 GB". Kilobytes whole, megabytes with one decimal, larger
// units with two, trailing zeros dropped, a full stop whatever the locale.
// The unit is chosen after rounding, so 999,999 bytes read "1 MB".
QString fileStyle(qint64 bytes, Units units);

} // namespace KVSupport::ByteCount
