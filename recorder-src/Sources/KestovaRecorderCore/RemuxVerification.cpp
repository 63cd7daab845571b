#include "RemuxVerification.h"

#include <cmath>

namespace RemuxVerification {

bool outputIsComplete(std::optional<double> sourceSeconds, std::optional<double> outputSeconds, double tolerance)
{
    if (!sourceSeconds || !outputSeconds)
        return false;
    if (!std::isfinite(*sourceSeconds) || !std::isfinite(*outputSeconds))
        return false;
    return *outputSeconds + tolerance >= *sourceSeconds;
}

} // namespace RemuxVerification
