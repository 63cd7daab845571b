#include "Views/Brand/ReelPosterProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QUrlQuery>

ReelPosterProvider::ReelPosterProvider(QString root)
    : QQuickImageProvider(QQuickImageProvider::Image), m_root(QDir::cleanPath(std::move(root)))
{
}

QImage ReelPosterProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype question = id.indexOf(u'?');
    const QString path = QDir::cleanPath(QUrl::fromPercentEncoding(id.left(question).toUtf8()));
    const QUrlQuery query(question >= 0 ? id.mid(question + 1) : QString());
    const bool grey = query.queryItemValue(QStringLiteral("grey")) == QLatin1String("1");
    QImage result;
    const bool inside = !m_root.isEmpty() && path.startsWith(m_root + u'/') && path.endsWith(QLatin1String(".jpg")) &&
                        QFileInfo(path).isFile();
    QImage source;
    if (inside && source.load(path, "JPEG")) {
        const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : source.size();
        // The card's 12-point radius on a poster about 200 points wide.
        result = shape(source, target, target.width() * 12.0 / 200.0, grey);
    }
    if (size)
        *size = result.size();
    return result;
}

QImage ReelPosterProvider::shape(const QImage &source, const QSize &target, double radius, bool grey)
{
    QImage scaled = source.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaled = scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(),
                         target.height());
    if (grey)
        scaled = scaled.convertToFormat(QImage::Format_Grayscale8);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(target)), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return out;
}
