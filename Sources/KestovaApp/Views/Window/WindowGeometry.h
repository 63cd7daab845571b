#pragma once

#include <QJsonObject>
#include <QRect>
#include <QSize>

#include <optional>

// The main window's place and size as kept under "mainWindow.geometry":
// {"x", "y", "width", "height", "maximized"}. Restoring keeps the window on
// the screen it is shown on and at least at its minimum size; where windows
// cannot place themselves (Wayland) only the size and the maximised flag
// are restored.
struct WindowGeometry
{
    QRect frame;
    bool maximized = false;
    bool hasPosition = true;

    bool operator==(const WindowGeometry &) const = default;

    static inline const QString key = QStringLiteral("mainWindow.geometry");
    static constexpr QSize minimum{1200, 740};
    // Room left for the desktop's title bar and borders around the window.
    static constexpr QSize decorations{16, 48};
    // `least` on a screen whose free area is `available`: on a small or
    // scaled laptop screen (1366 × 768 less a panel, 1920 × 1080 at 150 %)
    // it shrinks so that the desktop can fit the window, title bar and all,
    // onto the screen rather than leave its bottom edge under it.
    static QSize minimumOn(const QRect &available, QSize least = minimum);

    QJsonObject toJson() const;
    // None when the value is not an object with four whole numbers and a flag.
    static std::optional<WindowGeometry> fromJson(const QJsonValue &value);
    // The part of `available` (in points) that a window can fill on a
    // screen of `pixelRatio` device pixels a point. Qt rounds the screen's
    // pixels to whole points and a window's points back to pixels, so at a
    // fractional ratio a window as large as the screen's points can come out
    // a pixel larger than the screen (1067 points at 1.5 are 1601 pixels of
    // a 1600-pixel screen): such a size is taken down to one that fits.
    static QRect within(const QRect &available, qreal pixelRatio);

    // `stored` fitted into `available` (the screen's free area) and grown to
    // `minimumOn(available)`; without a stored value, `fallback` centred
    // where it fits and at most the screen, on a screen of `pixelRatio`.
    static WindowGeometry restore(const std::optional<WindowGeometry> &stored, const QRect &available, QSize fallback,
                                  bool canPlace, qreal pixelRatio = 1);
};
