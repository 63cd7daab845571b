#include "Views/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One pass of a Gaussian of deviation `sigma` over the alpha channel along
// rows (`horizontal`) or columns; the colour channels follow the alpha,
// since the shape has one colour.
void blurPass(QImage &image, qreal sigma, bool horizontal)
{
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        total += kernel[size_t(i + reach)];
    }
    for (float &weight : kernel)
        weight /= total;

    const int lines = horizontal ? image.height() : image.width();
    const int length = horizontal ? image.width() : image.height();
    std::vector<float> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int at) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(line))[at]
                              : reinterpret_cast<QRgb *>(image.scanLine(at))[line];
        };
        for (int at = 0; at < length; ++at)
            source[size_t(at)] = float(qAlpha(pixel(at)));
        for (int at = 0; at < length; ++at) {
            float sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int from = at + k;
                if (from >= 0 && from < length)
                    sum += source[size_t(from)] * kernel[size_t(k + reach)];
            }
            const int alpha = qBound(0, int(std::lround(sum)), 255);
            pixel(at) = qRgba(0, 0, 0, alpha);
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &SoftShadow::invalidate);
    connect(this, &QQuickItem::heightChanged, this, &SoftShadow::invalidate);
}

void SoftShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    invalidate();
    Q_EMIT changed();
}

void SoftShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = std::max<qreal>(radius, 0);
    invalidate();
    Q_EMIT changed();
}

void SoftShadow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = std::max<qreal>(radius, 0);
    invalidate();
    Q_EMIT changed();
}

void SoftShadow::invalidate()
{
    m_cache = QImage();
    update();
}

QImage SoftShadow::render(const QSize &size, const QRectF &shape, qreal cornerRadius, const QColor &color, qreal sigma)
{
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    }
    if (sigma > 0) {
        blurPass(mask, sigma, true);
        blurPass(mask, sigma, false);
    }
    // The blurred coverage times the colour's own opacity, premultiplied.
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = qAlpha(from[x]) * color.alpha() / 255;
            to[x] = qRgba(color.red() * alpha / 255, color.green() * alpha / 255, color.blue() * alpha / 255, alpha);
        }
    }
    return shadow;
}

void SoftShadow::paint(QPainter *painter)
{
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    if (size.isEmpty())
        return;
    if (m_cache.size() != size) {
        const QRectF shape =
            QRectF(QPointF(0, 0), QSizeF(width(), height())).adjusted(spread(), spread(), -spread(), -spread());
        const qreal corner = std::min({m_cornerRadius, shape.width() / 2, shape.height() / 2});
        m_cache = shape.isEmpty() ? QImage() : render(size, shape, corner, m_color, m_radius / 2);
    }
    if (!m_cache.isNull())
        painter->drawImage(QPointF(0, 0), m_cache);
}
