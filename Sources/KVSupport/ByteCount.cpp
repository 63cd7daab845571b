#include "ByteCount.h"

#include <QLocale>

#include <cmath>
#include <iterator>
#include <limits>

namespace KVSupport::ByteCount {

namespace {

double roundedTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

QString fileStyle(qint64 bytes, Units units)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes < 0)
        return u'-' + fileStyle(bytes == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -bytes,
                                units);
    if (units == Units::BytesAndUp && bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QString::number(bytes) + QStringLiteral(" bytes");

    static const char16_t *const names[] = {u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
    constexpr int decimals[] = {0, 1, 2, 2, 2, 2};
    const int lastUnit = units == Units::BytesAndUp ? int(std::size(names)) - 1 : 2;
    double value = double(bytes) / 1000.0;
    int unit = 0;
    while (unit < lastUnit && roundedTo(value, decimals[unit]) >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    value = roundedTo(value, decimals[unit]);
    if (unit == 0 && value < 1.0)
        value = 1.0;
    QString number = QLocale::c().toString(value, 'f', decimals[unit]);
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return number + u' ' + QString::fromUtf16(names[unit]);
}

} // namespace KVSupport::ByteCount
