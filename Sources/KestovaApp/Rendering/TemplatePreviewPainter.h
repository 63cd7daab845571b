#pragma once

#include "Rendering/BrandLook.h"
#include "Rendering/VideoTemplate.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

// The live drawing of a look on a 9:16 frame: a stylised speaker with fixed
// sample words in the look's hook box, captions, tag line, pinned title and
// decor, in the brand's colours. Pure: it reads no file and keeps no state,
// so the editor can redraw it at every step of a drag. Sizes a look gives in
// pixels of a 1080 × 1920 reel are scaled by width / 1080; the few sizes in
// points (the frame's corners and border, shadows, the edit mark) are not.
namespace TemplatePreviewPainter {

// "Your calls are already content": the hook text, tag line and title.
const QStringList &titleWords();
// "stop writing posts from scratch weekly": the caption words.
const QStringList &captionWords();
// #1A1C21, the dark text colour on light backgrounds.
QColor ink();

// Colour rules on the sRGB components (0 to 1) of a colour.
// Light: 0.299 r + 0.587 g + 0.114 b above 150/255 (exactly 150/255 is not).
bool isLight(const QColor &colour);
// Every component c becomes c + (1 − c) × 0.88.
QColor pale(const QColor &colour);
// Every component c becomes c × 0.8.
QColor deep(const QColor &colour);
// `ink` on a light colour, white otherwise.
QColor textOn(const QColor &colour);

// The frame of width W: H = W × 16 / 9 and the scale s = W / 1080.
struct Frame
{
    double width = 0;
    double height = 0;
    double scale = 0;
};
Frame frameOf(double width);

// Centre of the hook box: (W/2, H/4) for "split", else (W × x, H × y).
QPointF hookCentre(const VideoTemplate &look, double width);
// W × width for "band" and "split"; otherwise W × width − 80 s, at least 40.
double hookBoxWidth(const VideoTemplate &look, double width);
// The fill before its opacity: none for "overlay", the primary (pale unless
// light) for "card", the deep primary for "quote", the primary otherwise.
std::optional<QColor> hookFill(const VideoTemplate &look, const BrandLook &brand);
// The hook box on the frame (its text wrapped in `family`); empty for "none".
QRectF hookRect(const VideoTemplate &look, double width, const QString &family);

struct Options
{
    QString family;        // the sans family of every text
    bool editMark = false; // the editor's dashed outline of a movable box
};

// Paints the frame at (0, 0), `width` wide, on `painter`.
void paint(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, double width, const Options &options);
// The same into a new picture of the frame's size times `pixelRatio`
// (transparent outside the frame's rounded corners).
QImage image(const VideoTemplate &look, const BrandLook &brand, double width, const Options &options,
             double pixelRatio = 1.0);

// "Preview of the <name> template".
QString accessibleName(const VideoTemplate &look);

} // namespace TemplatePreviewPainter
