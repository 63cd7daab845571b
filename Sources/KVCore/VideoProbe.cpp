#include "VideoProbe.h"

QString VideoProbe::resolutionLabel() const
{
    QString rate = QString::number(fps, 'f', 2);
    if (rate.contains(u'.')) {
        while (rate.endsWith(u'0'))
            rate.chop(1);
        if (rate.endsWith(u'.'))
            rate.chop(1);
    }
    return QStringLiteral("%1\u00D7%2 \u00B7 %3 fps").arg(width).arg(height).arg(rate);
}
