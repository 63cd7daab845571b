#pragma once

#include <QString>

namespace KVSupport::DoubleText {

// The text a double prints as on the original platform: the shortest digits
// that read back to the same value, always with a fraction ("12.0", "0.1"),
// exponent form below 1e-4 and from 1e16 on ("1e-05", "1e+16"), "nan", "inf".
QString describe(double value);

// A JSON number: integral values without a fraction ("12"), others the
// shortest round-trip digits. Non-finite values have no JSON form: "null".
QString json(double value);

} // namespace KVSupport::DoubleText
