#pragma once

#include <optional>

namespace RemuxVerification {

// True when an MPEG-4 output is complete enough for its source movie to be
// deleted: both durations known and finite, and output + tolerance ≥ source.
bool outputIsComplete(std::optional<double> sourceSeconds, std::optional<double> outputSeconds, double tolerance);

} // namespace RemuxVerification
