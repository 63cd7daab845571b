#include "Rendering/Color.h"

namespace Color {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QColor> fromHexString(const QString &hexString)
{
    qsizetype begin = 0;
    qsizetype end = hexString.size();
    while (begin < end && isBlank(hexString.at(begin)))
        ++begin;
    while (end > begin && isBlank(hexString.at(end - 1)))
        --end;
    QString digits = hexString.mid(begin, end - begin);
    digits.remove(u'#');
    if (digits.size() != 6)
        return std::nullopt;

    qsizetype first = 0;
    bool negative = false;
    if (digits.front() == u'+' || digits.front() == u'-') {
        negative = digits.front() == u'-';
        first = 1;
    }
    uint value = 0;
    for (qsizetype i = first; i < digits.size(); ++i) {
        const int digit = hexDigit(digits.at(i));
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + uint(digit);
    }
    // Minus zero is still zero; any other negative number is no colour.
    if (negative && value != 0)
        return std::nullopt;
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

} // namespace Color
