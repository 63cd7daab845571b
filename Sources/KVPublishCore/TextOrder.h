#pragma once

#include <QStringView>

// Ledger keys and labels sort by Unicode code point. QString's own order
// compares UTF-16 units, which puts characters above U+FFFF (surrogate
// pairs) before U+E000–U+FFFF; shifting the units fixes that.
namespace TextOrder {

inline bool less(QStringView a, QStringView b)
{
    const auto rank = [](char16_t unit) -> unsigned {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return unit + 0x2000u; // surrogates after every other BMP unit
        if (unit >= 0xE000)
            return unit - 0x800u;
        return unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return rank(x) < rank(y);
    }
    return a.size() < b.size();
}

} // namespace TextOrder
