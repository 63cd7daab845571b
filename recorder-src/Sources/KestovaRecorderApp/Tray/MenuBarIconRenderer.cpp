#include "Tray/MenuBarIconRenderer.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

// Fixed status colours, so the dot reads the same on light and dark panels.
const QColor idleGrey(142, 142, 147);
const QColor recordingGreen(52, 199, 89);
const QColor errorRed(255, 59, 48);

QColor dotColour(const MenuBarIconState &state, double time, bool reduceMotion)
{
    switch (state.kind) {
    case MenuBarIconState::Kind::idle:
        return idleGrey;
    case MenuBarIconState::Kind::recording: {
        QColor colour = recordingGreen;
        colour.setAlphaF(reduceMotion ? 1.0 : 0.675 + 0.325 * std::cos(2 * std::numbers::pi * time));
        return colour;
    }
    case MenuBarIconState::Kind::error:
        return errorRed;
    }
    return idleGrey;
}

void fillEllipse(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(rect);
}

void clearEllipse(QPainter &painter, const QRectF &rect)
{
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    fillEllipse(painter, rect, Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The stopwatch on its design grid, where one unit is 11/34 point.
void drawGlyph(QPainter &painter, const QColor &glyph)
{
    painter.save();
    painter.translate(-1.3529411764705888, -1.4500000000000002);
    painter.scale(11.0 / 34.0, 11.0 / 34.0);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(glyph, 5.5));
    painter.drawEllipse(QRectF(12, 15, 40, 40)); // the face

    painter.setPen(QPen(glyph, 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(32, 35), QPointF(32, 19)); // the hand, pointing up

    fillEllipse(painter, QRectF(28.5, 31.5, 7, 7), glyph); // the hub

    clearEllipse(painter, QRectF(23.8, 6.8, 16.4, 16.4)); // the gap around the knob
    fillEllipse(painter, QRectF(26, 9, 12, 12), glyph);   // the knob
    painter.restore();
}

} // namespace

namespace MenuBarIconRenderer {

Appearance appearanceOf(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QImage image(const MenuBarIconState &state, double time, bool reduceMotion, Appearance appearance, int pixelSize)
{
    QImage result(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);

    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixelSize / sizePoints, pixelSize / sizePoints);

    drawGlyph(painter, appearance == Appearance::dark ? Qt::white : Qt::black);
    const QRectF dot(11.5, 11.5, 6, 6);
    clearEllipse(painter, dot.adjusted(-1.25, -1.25, 1.25, 1.25)); // the gap around the dot
    fillEllipse(painter, dot, dotColour(state, time, reduceMotion));
    return result;
}

QIcon icon(const MenuBarIconState &state, double time, bool reduceMotion, Appearance appearance)
{
    QIcon result;
    for (const int size : pixelSizes)
        result.addPixmap(QPixmap::fromImage(image(state, time, reduceMotion, appearance, size)));
    return result;
}

QString accessibilityDescription(const MenuBarIconState &state)
{
    switch (state.kind) {
    case MenuBarIconState::Kind::idle:
        return QStringLiteral("Kestova Recorder: idle");
    case MenuBarIconState::Kind::recording:
        return QStringLiteral("Kestova Recorder: recording");
    case MenuBarIconState::Kind::error:
        return QStringLiteral("Kestova Recorder: error, ") + state.message;
    }
    return QString();
}

} // namespace MenuBarIconRenderer
