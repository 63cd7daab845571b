#include "Views/Brand/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a Gaussian of deviation `sigma` over the alpha channel along
// rows (`horizontal`) or columns; the colour channels follow the alpha,
// since the shape has one colour. The alpha is read once into floats and
// each pass walks whole rows, so that the vertical pass, too, reads memory
// in order (the shadow is painted while the window waits for its frame).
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

    const int width = image.width();
    const int height = image.height();
    const auto at = [width](int x, int y) { return size_t(y) * size_t(width) + size_t(x); };
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[at(x, y)] = float(qAlpha(row[x]));
    }
    // Every sum adds its terms in the same order, nearest the start first,
    // and each step runs along a row.
    std::vector<float> sums(alpha.size(), 0.0f);
    for (int y = 0; y < height; ++y) {
        float *into = sums.data() + at(0, y);
        for (int k = -reach; k <= reach; ++k) {
            const float weight = kernel[size_t(k + reach)];
            if (horizontal) {
                const float *from = alpha.data() + at(0, y);
                for (int x = std::max(0, -k); x < std::min(width, width - k); ++x)
                    into[x] += from[x + k] * weight;
            } else if (y + k >= 0 && y + k < height) {
                const float *from = alpha.data() + at(0, y + k);
                for (int x = 0; x < width; ++x)
                    into[x] += from[x] * weight;
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba(0, 0, 0, qBound(0, int(std::lround(sums[at(x, y)])), 255));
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
