#include "Views/Window/WindowGeometry.h"

#include <QJsonValue>

#include <cmath>

QJsonObject WindowGeometry::toJson() const
{
    return {{QStringLiteral("x"), frame.x()},
            {QStringLiteral("y"), frame.y()},
            {QStringLiteral("width"), frame.width()},
            {QStringLiteral("height"), frame.height()},
            {QStringLiteral("maximized"), maximized}};
}

std::optional<WindowGeometry> WindowGeometry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    int numbers[4] = {};
    const char *names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue number = object.value(QLatin1String(names[i]));
        const double whole = number.toDouble();
        if (!number.isDouble() || whole != std::floor(whole) || std::abs(whole) > 1e6)
            return std::nullopt;
        numbers[i] = int(whole);
    }
    const QJsonValue maximized = object.value(QStringLiteral("maximized"));
    if (!maximized.isBool() || numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return WindowGeometry{.frame = QRect(numbers[0], numbers[1], numbers[2], numbers[3]),
                          .maximized = maximized.toBool(),
                          .hasPosition = true};
}

QSize WindowGeometry::minimumOn(const QRect &available, QSize least)
{
    return least.boundedTo((available.size() - decorations).expandedTo(QSize(1, 1)));
}

QRect WindowGeometry::within(const QRect &available, qreal pixelRatio)
{
    if (pixelRatio <= 0 || pixelRatio == std::floor(pixelRatio))
        return available; // whole pixels a point: nothing is rounded
    const auto fitting = [pixelRatio](int points) {
        // The fewest pixels that Qt shows as `points`, and the most points
        // whose pixels stay within them.
        const int pixels = int(std::ceil((points - 0.5) * pixelRatio - 1e-9));
        int fit = points;
        while (fit > 1 && qRound(fit * pixelRatio) > pixels)
            --fit;
        return fit;
    };
    return QRect(available.topLeft(), QSize(fitting(available.width()), fitting(available.height())));
}

WindowGeometry WindowGeometry::restore(const std::optional<WindowGeometry> &stored, const QRect &screenArea,
                                       QSize fallback, bool canPlace, qreal pixelRatio)
{
    const QRect available = within(screenArea, pixelRatio);
    if (!stored) {
        // The first start: the default size, centred where it fits.
        QRect frame(QPoint(), fallback.boundedTo(available.size()));
        frame.moveCenter(available.center());
        frame.moveTopLeft(QPoint(qMax(available.left(), frame.left()), qMax(available.top(), frame.top())));
        return WindowGeometry{.frame = frame, .maximized = false, .hasPosition = canPlace};
    }
    // At least the minimum, at most the screen.
    const QSize size = stored->frame.size().boundedTo(available.size()).expandedTo(minimumOn(available));
    QRect frame(QPoint(), size);
    if (canPlace) {
        // Move it wholly onto the screen.
        QPoint topLeft = stored->frame.topLeft();
        topLeft.setX(
            qBound(available.left(), topLeft.x(), qMax(available.left(), available.right() + 1 - size.width())));
        topLeft.setY(
            qBound(available.top(), topLeft.y(), qMax(available.top(), available.bottom() + 1 - size.height())));
        frame.moveTopLeft(topLeft);
    } else {
        frame.moveCenter(available.center());
    }
    return WindowGeometry{.frame = frame, .maximized = stored->maximized, .hasPosition = canPlace};
}
