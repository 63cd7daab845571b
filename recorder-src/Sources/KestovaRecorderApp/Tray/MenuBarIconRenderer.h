#pragma once

#include "MenuBarIconState.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

class QPalette;

// Draws the recorder's tray image: a stopwatch glyph in the panel's text
// colour with a status dot in its lower right corner, grey when idle, green
// (pulsing once a second) while recording, red on an error. The glyph is
// designed on an 18 × 18 point square and drawn at any pixel size; nothing
// is cached, every call draws afresh.
namespace MenuBarIconRenderer {

inline constexpr qreal sizePoints = 18;

// The pixel sizes the tray icon carries: the usual panel sizes and their
// double-density forms. Every animation frame sends all of them to the
// panel, so the list stays short.
inline const QList<int> pixelSizes{16, 22, 24, 32, 44, 48, 64, 96};

// The panel the icon sits on: a dark panel gets a white glyph, a light one
// a black glyph. The status dot keeps its colour on both.
enum class Appearance { light, dark };

// Dark when the palette's window colour is dark.
Appearance appearanceOf(const QPalette &palette);

// `time` is the animation clock in seconds; while recording without reduced
// motion the dot's opacity is 0.675 + 0.325 × cos(2π × time), brightest at
// each whole second. The ring around the dot and the gap around the knob
// are fully transparent.
QImage image(const MenuBarIconState &state, double time, bool reduceMotion, Appearance appearance, int pixelSize);

// The image at every size of `pixelSizes`.
QIcon icon(const MenuBarIconState &state, double time, bool reduceMotion, Appearance appearance);

// "Kestova Recorder: idle", "Kestova Recorder: recording", or
// "Kestova Recorder: error, " followed by the message.
QString accessibilityDescription(const MenuBarIconState &state);

} // namespace MenuBarIconRenderer
