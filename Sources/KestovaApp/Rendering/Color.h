#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace Color {

// A six-digit hexadecimal colour text such as "#1D5BFB" or "1d5bfb": blanks
// and tabs at both ends and every "#" are dropped, and the rest must be six
// characters that an unsigned integer parser reads in base 16 (a leading "+",
// or a "-" before zeros only). Opaque sRGB; none for anything else.
std::optional<QColor> fromHexString(const QString &hexString);

} // namespace Color
