#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// How well `ink` reads on `paper`: the ratio of their relative luminances
// (1 to 21; body text wants 4.5).
inline double contrast(QColor ink, QColor paper)
{
    const auto luminance = [](QColor colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(ink);
    const double b = luminance(paper);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
