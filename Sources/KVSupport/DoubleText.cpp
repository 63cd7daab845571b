#include "DoubleText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace KVSupport::DoubleText {

namespace {

struct Digits {
    bool negative = false;
    std::string digits; // significant digits, no leading zeros
    int exponent = 0;   // value = 0.d1d2d3... * 10^(exponent + 1), i.e. d1.d2d3 * 10^exponent
};

Digits shortestDigits(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    Digits d;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        d.negative = true;
        ++pos;
    }
    const std::size_t e = text.find('e');
    for (std::size_t i = pos; i < e; ++i) {
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    }
    d.exponent = std::stoi(text.substr(e + 1));
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

std::string fixed(const Digits &d)
{
    std::string out;
    const int intDigits = d.exponent + 1;
    if (intDigits <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-intDigits), '0') + d.digits;
    } else if (static_cast<std::size_t>(intDigits) >= d.digits.size()) {
        out = d.digits + std::string(static_cast<std::size_t>(intDigits) - d.digits.size(), '0') + ".0";
    } else {
        out = d.digits.substr(0, static_cast<std::size_t>(intDigits)) + "." + d.digits.substr(static_cast<std::size_t>(intDigits));
    }
    return out;
}

std::string exponential(const Digits &d)
{
    std::string out = d.digits.substr(0, 1);
    if (d.digits.size() > 1)
        out += "." + d.digits.substr(1);
    out += 'e';
    out += d.exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(d.exponent);
    if (magnitude < 10)
        out += '0';
    out += std::to_string(magnitude);
    return out;
}

} // namespace

QString describe(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const Digits d = shortestDigits(value);
    std::string out = (d.exponent < -4 || d.exponent >= 16) ? exponential(d) : fixed(d);
    if (d.negative)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

QString json(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    return describe(value);
}

} // namespace KVSupport::DoubleText
