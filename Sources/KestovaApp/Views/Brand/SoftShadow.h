#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A soft shadow under a rounded shape: the shape (the item's rectangle
// less `spread` on every side, with `cornerRadius`) filled with `color` and
// blurred by a Gaussian of `radius` (its reach; the deviation is half of
// it). The item reaches `spread` beyond the shape, so that the blur is not
// cut; the caller places it that much around what casts the shadow. Drawn
// once per size and kept, so hovering and animations cost nothing; no
// shader, so the software renderer draws the same. Main thread.
class SoftShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    // How far the blur reaches beyond the shape: 1.5 × `radius`.
    Q_PROPERTY(qreal spread READ spread NOTIFY changed)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal spread() const { return 1.5 * m_radius; }

    void paint(QPainter *painter) override;

    // The shadow of a `shape` rectangle of `cornerRadius` inside an image of
    // `size`, blurred with a Gaussian of deviation `sigma` (pixels).
    static QImage render(const QSize &size, const QRectF &shape, qreal cornerRadius, const QColor &color, qreal sigma);

Q_SIGNALS:
    void changed();

private:
    void invalidate();

    QColor m_color = Qt::black;
    qreal m_radius = 0;
    qreal m_cornerRadius = 0;
    QImage m_cache;
};
