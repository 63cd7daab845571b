#pragma once

#include <QtGlobal>

#include <limits>

// a - b held at the ends of the 64-bit range instead of overflowing: queue
// limits and counts come from hand-editable settings and may be extreme.
inline qint64 saturatingSubtract(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return difference;
}
