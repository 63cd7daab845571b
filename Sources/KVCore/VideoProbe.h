#pragma once

#include <QString>

#include <optional>

// The technical facts of one media file as its probe found them.
struct VideoProbe
{
    std::optional<double> duration; // seconds; absent when the file gives no length
    int width = 0;
    int height = 0;
    double fps = 0;
    // Clockwise quarter turns (0 to 3) that show a decoded frame upright, as
    // the file's display rotation asks (a phone's portrait video).
    int quarterTurns = 0;

    // "1920×1080 · 29.97 fps": the rate with at most two decimals, trailing
    // zeros and a bare point dropped.
    QString resolutionLabel() const;

    bool operator==(const VideoProbe &) const = default;
};
