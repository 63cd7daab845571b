#include "Rendering/TemplatePreviewPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace TemplatePreviewPainter {

namespace {

constexpr double cornerRadius = 12; // points, the frame's own corners
const QColor sceneTop(0x2B, 0x33, 0x40);
const QColor sceneBottom(0x17, 0x1B, 0x22);
const QColor skin(0xD9, 0xB3, 0x8C);
const QColor shirt(0x3A, 0x3F, 0x4A);
const QColor frameBorder(0x3A, 0x36, 0x32); // Brand.line2
const QColor editGold(0xD4, 0xAF, 0x5F);    // Brand.gold

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

QFont fontOf(const QString &family, double size, QFont::Weight weight)
{
    QFont font(family);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double ratioOf(const QPainter &painter)
{
    return painter.device() ? std::max(1.0, painter.device()->devicePixelRatioF()) : 1.0;
}

// A Gaussian blur of a premultiplied picture in place, `sigma` in pixels,
// with transparency outside its edges.
void gaussianBlur(QImage &image, double sigma)
{
    if (sigma < 0.2 || image.isNull())
        return;
    const int reach = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> kernel(2 * reach + 1);
    float sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[i + reach] = std::exp(static_cast<float>(-(i * i) / (2 * sigma * sigma)));
        sum += kernel[i + reach];
    }
    for (float &k : kernel)
        k /= sum;
    const int w = image.width();
    const int h = image.height();
    std::vector<std::array<float, 4>> buffer(static_cast<size_t>(w) * h);
    const auto pixelAt = [&image](int x, int y) {
        const QRgb p = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
        return std::array<float, 4>{float(qRed(p)), float(qGreen(p)), float(qBlue(p)), float(qAlpha(p))};
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::array<float, 4> acc{};
            for (int k = -reach; k <= reach; ++k) {
                const int sx = x + k;
                if (sx < 0 || sx >= w)
                    continue;
                const auto p = pixelAt(sx, y);
                for (int c = 0; c < 4; ++c)
                    acc[c] += p[c] * kernel[k + reach];
            }
            buffer[static_cast<size_t>(y) * w + x] = acc;
        }
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            std::array<float, 4> acc{};
            for (int k = -reach; k <= reach; ++k) {
                const int sy = y + k;
                if (sy < 0 || sy >= h)
                    continue;
                const auto &p = buffer[static_cast<size_t>(sy) * w + x];
                for (int c = 0; c < 4; ++c)
                    acc[c] += p[c] * kernel[k + reach];
            }
            const auto clampByte = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = clampByte(acc[3]);
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(
                std::min(a, clampByte(acc[0])), std::min(a, clampByte(acc[1])), std::min(a, clampByte(acc[2])), a);
        }
    }
}

// Something drawn apart from the frame, in frame coordinates, so that it can
// be blurred or given a shadow before it joins the frame.
class Layer
{
public:
    Layer(const QRectF &bounds, double ratio) : m_bounds(bounds.toAlignedRect()), m_ratio(ratio)
    {
        m_image = QImage((QSizeF(m_bounds.size()) * ratio).toSize().expandedTo(QSize(1, 1)),
                         QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }

    void draw(const std::function<void(QPainter &)> &paint)
    {
        QPainter painter(&m_image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.scale(m_ratio, m_ratio);
        painter.translate(-QPointF(m_bounds.topLeft()));
        paint(painter);
    }

    void blur(double radiusPoints) { gaussianBlur(m_image, radiusPoints * m_ratio / 2); }

    // Under the layer: its shape in `colour`, blurred by `radius`, moved by `offset`.
    void paintWithShadow(QPainter &painter, const QColor &colour, double radius, QPointF offset) const
    {
        QImage shadow = m_image;
        {
            QPainter tint(&shadow);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(shadow.rect(), colour);
        }
        gaussianBlur(shadow, radius * m_ratio / 2);
        painter.drawImage(QRectF(QPointF(m_bounds.topLeft()) + offset, QSizeF(m_bounds.size())), shadow);
        paint(painter);
    }

    void paint(QPainter &painter) const { painter.drawImage(QRectF(m_bounds), m_image); }

private:
    QRect m_bounds;
    double m_ratio;
    QImage m_image;
};

QRectF padded(const QRectF &rect, double margin)
{
    return rect.adjusted(-margin, -margin, margin, margin);
}

// A rounded rectangle stroked inside its edge.
void strokeInside(QPainter &painter, const QRectF &rect, double radius, double width, const QColor &colour)
{
    if (width <= 0 || colour.alpha() == 0)
        return;
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    const double r = std::max(0.0, radius - width / 2);
    painter.drawRoundedRect(inner, r, r);
}

void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    painter.drawRoundedRect(rect, std::max(0.0, r), std::max(0.0, r));
}

// Text wrapped to `width`, its lines aligned by `align`.
struct Block
{
    std::unique_ptr<QTextLayout> layout;
    double height = 0;

    void draw(QPainter &painter, QPointF topLeft, const QColor &colour) const
    {
        painter.setPen(colour);
        layout->draw(&painter, topLeft);
    }
};

Block wrapped(const QString &text, const QFont &font, double width, Qt::Alignment align,
              const QList<QTextLayout::FormatRange> &formats = {})
{
    Block block{std::make_unique<QTextLayout>(text, font), 0};
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    block.layout->setTextOption(option);
    block.layout->setFormats(formats);
    block.layout->beginLayout();
    for (QTextLine line = block.layout->createLine(); line.isValid(); line = block.layout->createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, block.height));
        block.height += line.height();
    }
    block.layout->endLayout();
    return block;
}

Qt::Alignment alignmentOf(const QString &align)
{
    if (align == u"left")
        return Qt::AlignLeft;
    if (align == u"right")
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}

// The hook box laid out: its rectangle, the content's area and rows.
struct Hook
{
    QRectF box;
    double padding = 0;
    double contentLeft = 0;
    double contentWidth = 0;
    double contentTop = 0;
    std::optional<Block> tag;
    double gap = 0;
    Block text;
};

Hook layoutHook(const VideoTemplate &look, const BrandLook &brand, double width, const QString &family)
{
    const Frame f = frameOf(width);
    const QString &style = look.hook.style;
    const double s = f.scale;
    Hook hook;
    hook.padding = look.hook.padding * s;
    const double lead = style == u"band" ? 24 * s : 0;
    const double boxWidth = hookBoxWidth(look, width);
    hook.contentWidth = std::max(1.0, boxWidth - 2 * hook.padding - lead);
    const Qt::Alignment align = alignmentOf(look.hook.align);

    if (!look.hook.tag.isEmpty() && (style == u"card" || style == u"box" || style == u"band"))
        hook.tag = wrapped(look.hook.tag, fontOf(family, 26 * s, QFont::DemiBold), hook.contentWidth, align);
    hook.gap = hook.tag ? 8 * s : 0;

    const QString prefix = style == u"quote" ? QStringLiteral("\u201C") : QString();
    const QString text = prefix + titleWords().join(u' ');
    QTextCharFormat emphasis;
    emphasis.setForeground(brand.accent);
    if (style == u"overlay") {
        emphasis.setFontUnderline(true);
        emphasis.setUnderlineColor(brand.accent);
    }
    const QString last = titleWords().constLast();
    const QList<QTextLayout::FormatRange> formats{
        {static_cast<int>(text.size() - last.size()), static_cast<int>(last.size()), emphasis}};
    hook.text =
        wrapped(text, fontOf(family, look.hook.textSize * s, QFont::DemiBold), hook.contentWidth, align, formats);

    const double contentHeight = (hook.tag ? hook.tag->height + hook.gap : 0) + hook.text.height;
    const double boxHeight = style == u"split" ? f.height * 0.5 : contentHeight + 2 * hook.padding;
    const QPointF centre = hookCentre(look, width);
    hook.box = QRectF(centre.x() - boxWidth / 2, centre.y() - boxHeight / 2, boxWidth, boxHeight);
    hook.contentLeft = hook.box.left() + hook.padding + lead;
    hook.contentTop = centre.y() - contentHeight / 2;
    return hook;
}

void paintScene(QPainter &painter, const VideoTemplate &look, const Frame &f)
{
    QLinearGradient gradient(0, 0, 0, f.height);
    gradient.setColorAt(0, sceneTop);
    gradient.setColorAt(1, sceneBottom);
    painter.fillRect(QRectF(0, 0, f.width, f.height), gradient);

    // Five faint lines of a room behind the speaker, out of focus with blur.
    const double gap = 0.11 * f.height;
    const double top = f.height / 2 - (5 * 2 + 4 * gap) / 2;
    const QRectF column(0.08 * f.width, top, f.width - 0.16 * f.width, 5 * 2 + 4 * gap);
    const double blur = look.motion.blur ? 3 : 0;
    Layer lines(padded(column, 12), ratioOf(painter));
    lines.draw([&](QPainter &p) {
        for (int i = 0; i < 5; ++i)
            p.fillRect(QRectF(column.left(), top + i * (2 + gap), column.width(), 2), withAlpha(Qt::white, 0.1));
    });
    lines.blur(blur);
    lines.paint(painter);

    // The speaker: a head, and a body over its lower edge, cut by the frame.
    const double bodyBottom = 1.05 * f.height;
    const double bodyTop = bodyBottom - 0.36 * f.height;
    const double headBottom = bodyTop + 0.012 * f.height;
    const double head = 0.3 * f.width;
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin);
    painter.drawEllipse(QRectF(f.width / 2 - head / 2, headBottom - head, head, head));
    const double bodyWidth = 0.62 * f.width;
    const double r = 0.22 * f.width;
    QPainterPath body;
    const QRectF b(f.width / 2 - bodyWidth / 2, bodyTop, bodyWidth, bodyBottom - bodyTop);
    body.moveTo(b.left(), b.bottom());
    body.lineTo(b.left(), b.top() + r);
    body.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
    body.lineTo(b.right() - r, b.top());
    body.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    body.lineTo(b.right(), b.bottom());
    body.closeSubpath();
    painter.fillPath(body, shirt);
}

void paintFraming(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, const Frame &f)
{
    if (look.framing == u"letterbox") {
        const double bar = 230 * f.scale;
        painter.fillRect(QRectF(0, 0, f.width, bar), Qt::black);
        painter.fillRect(QRectF(0, f.height - bar, f.width, bar), Qt::black);
    } else if (look.framing == u"splitTop") {
        painter.fillRect(QRectF(0, 0, f.width, f.height / 2), brand.primary);
    }
}

void paintHook(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, const Frame &f,
               const Options &options)
{
    const Hook hook = layoutHook(look, brand, f.width, options.family);
    const QString &style = look.hook.style;
    const double s = f.scale;
    const std::optional<QColor> fill = hookFill(look, brand);
    const QColor textColour = fill ? textOn(*fill) : QColor(Qt::white);

    Layer box(padded(hook.box, 4), ratioOf(painter));
    box.draw([&](QPainter &p) {
        if (fill)
            fillRounded(p, hook.box, look.hook.radius * s, withAlpha(*fill, look.hook.fillOpacity));
        double y = hook.contentTop;
        if (hook.tag) {
            hook.tag->draw(p, QPointF(hook.contentLeft, y), brand.accent);
            y += hook.tag->height + hook.gap;
        }
        hook.text.draw(p, QPointF(hook.contentLeft, y), textColour);
        if (style == u"band") {
            const double height = hook.box.height() - 2 * hook.padding;
            if (height > 0)
                p.fillRect(
                    QRectF(hook.box.left() + hook.padding - 24 * s, hook.box.top() + hook.padding, 12 * s, height),
                    brand.accent);
        }
        if (look.hook.outline)
            strokeInside(p, hook.box, look.hook.radius * s, std::max(4 * s, 1.0), brand.accent);
    });
    if (look.hook.shadow)
        box.paintWithShadow(painter, withAlpha(Qt::black, 0.4), 5, QPointF(0, 2));
    else
        box.paint(painter);

    if (options.editMark && style != u"split") {
        QPen pen(editGold, 1);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(hook.box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    }
}

// One line of text in one colour, not wrapped.
struct Line
{
    QString text;
    QFont font;
    double width = 0;
    double ascent = 0;
    double height = 0;

    Line(QString t, QFont f) : text(std::move(t)), font(std::move(f))
    {
        const QFontMetricsF metrics(font);
        width = metrics.horizontalAdvance(text);
        ascent = metrics.ascent();
        height = metrics.height();
    }

    void draw(QPainter &painter, QPointF topLeft, const QColor &colour) const
    {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + ascent), text);
    }
};

// A label on a solid ground with an accent bar at its leading edge (the tag
// line, the strip title) or on a pill.
void paintLabel(QPainter &painter, const Line &line, QPointF topLeft, QMarginsF insets, const QColor &ground,
                double radius, std::optional<double> accentBar, const BrandLook &brand)
{
    const QRectF rect(
        topLeft, QSizeF(line.width + insets.left() + insets.right(), line.height + insets.top() + insets.bottom()));
    fillRounded(painter, rect, radius, ground);
    line.draw(painter, QPointF(rect.left() + insets.left(), rect.top() + insets.top()), textOn(brand.primary));
    if (accentBar)
        painter.fillRect(QRectF(rect.left(), rect.top(), *accentBar, rect.height()), brand.accent);
}

QSizeF labelSize(const Line &line, QMarginsF insets)
{
    return {line.width + insets.left() + insets.right(), line.height + insets.top() + insets.bottom()};
}

std::optional<QColor> highlightOf(const VideoTemplate &look, const BrandLook &brand)
{
    const QString &treatment = look.captions.treatment;
    if (treatment == u"box")
        return isLight(brand.primary) ? brand.primary : pale(brand.primary);
    if (treatment == u"bar" || treatment == u"sticker")
        return brand.accent;
    return std::nullopt;
}

// The caption words on one line, shrunk (to 0.4 at most) to fit 0.92 W.
struct WordRow
{
    struct Word
    {
        Line line;
        int index;
        double inset; // the chip's room on each side
    };
    std::vector<Word> words;
    double spacing = 0;
    double width = 0;
    double height = 0;
    double fs = 0;
};

WordRow layoutWords(const VideoTemplate &look, const Frame &f, const QString &family)
{
    const QString &treatment = look.captions.treatment;
    const bool chip = treatment == u"chip" || treatment == u"karaoke";
    const qsizetype count = std::clamp<qsizetype>(look.captions.maxWords, 1, captionWords().size());
    const double fs = look.captions.size * f.scale;
    const auto build = [&](double factor) {
        WordRow row;
        row.fs = fs * factor;
        row.spacing = row.fs * 0.28;
        for (qsizetype i = 0; i < count; ++i) {
            const QString text = look.captions.uppercase ? captionWords().at(i).toUpper() : captionWords().at(i);
            const bool emphasised = i == 1;
            const double size = emphasised && treatment == u"bigtype" ? row.fs * 1.25 : row.fs;
            Line line(text, fontOf(family, size, emphasised ? QFont::Bold : QFont::Medium));
            const double inset = emphasised && chip ? row.fs * 0.18 : 0;
            row.width += line.width + 2 * inset + (i ? row.spacing : 0);
            row.height = std::max(row.height, line.height);
            row.words.push_back({std::move(line), static_cast<int>(i), inset});
        }
        return row;
    };
    WordRow row = build(1.0);
    const double room = f.width * 0.92;
    if (row.width > room)
        row = build(std::max(0.4, room / row.width));
    return row;
}

void paintWords(QPainter &painter, const WordRow &row, QPointF topLeft, const VideoTemplate &look,
                const BrandLook &brand)
{
    const QString &treatment = look.captions.treatment;
    const std::optional<QColor> highlight = highlightOf(look, brand);
    const QColor base = highlight ? textOn(*highlight) : QColor(Qt::white);
    const double fs = row.fs;
    double x = topLeft.x();
    for (const WordRow::Word &word : row.words) {
        const double top = topLeft.y() + (row.height - word.line.height) / 2;
        const bool emphasised = word.index == 1;
        QColor colour = base;
        if (emphasised && (treatment == u"chip" || treatment == u"karaoke")) {
            colour = textOn(brand.accent);
            fillRounded(painter, QRectF(x, top, word.line.width + 2 * word.inset, word.line.height), fs * 0.12,
                        brand.accent);
        } else if (emphasised && (treatment == u"color" || treatment == u"bigtype" || treatment == u"box")) {
            colour = brand.accent;
        }
        if (emphasised && treatment == u"marker") {
            const double h = fs * 0.5;
            painter.fillRect(QRectF(x, top + (word.line.height - h) / 2 + fs * 0.18, word.line.width, h),
                             withAlpha(brand.accent, 0.8));
        }
        word.line.draw(painter, QPointF(x + word.inset, top), colour);
        if (emphasised && treatment == u"underline") {
            const double h = std::max(fs * 0.1, 2.0);
            painter.fillRect(QRectF(x, top + word.line.height - h, word.line.width, h), brand.accent);
        }
        x += word.line.width + 2 * word.inset + row.spacing;
    }
}

// The caption of the look's treatment, drawn with its top-left at `topLeft`.
struct Caption
{
    WordRow row;
    QSizeF size;
};

Caption layoutCaption(const VideoTemplate &look, const Frame &f, const QString &family)
{
    Caption caption{layoutWords(look, f, family), {}};
    const double s = f.scale;
    const QString &treatment = look.captions.treatment;
    if (treatment == u"box")
        caption.size = QSizeF(caption.row.width + 52 * s, caption.row.height + 28 * s);
    else if (treatment == u"bar")
        caption.size = QSizeF(f.width, caption.row.height + 36 * s);
    else if (treatment == u"sticker")
        caption.size = QSizeF(caption.row.width + 60 * s, caption.row.height + 32 * s);
    else
        caption.size = QSizeF(caption.row.width, caption.row.height);
    return caption;
}

void paintCaption(QPainter &painter, const Caption &caption, QPointF topLeft, const VideoTemplate &look,
                  const BrandLook &brand, const Frame &f)
{
    const double s = f.scale;
    const QString &treatment = look.captions.treatment;
    const QRectF rect(topLeft, caption.size);
    const std::optional<QColor> highlight = highlightOf(look, brand);
    const auto words = [&](QPainter &p, QPointF at) {
        if (highlight) {
            paintWords(p, caption.row, at, look, brand);
            return;
        }
        const QRectF bounds(at, QSizeF(caption.row.width, caption.row.height));
        Layer layer(padded(bounds, 8), ratioOf(p));
        layer.draw([&](QPainter &lp) { paintWords(lp, caption.row, at, look, brand); });
        layer.paintWithShadow(p, withAlpha(Qt::black, 0.7), 3, QPointF(0, 1));
    };
    if (treatment == u"box") {
        fillRounded(painter, rect, 14 * s, *highlight);
        words(painter, rect.topLeft() + QPointF(26 * s, 14 * s));
        painter.fillRect(QRectF(rect.left(), rect.top() + 10 * s, 8 * s, rect.height() - 20 * s), brand.accent);
    } else if (treatment == u"bar") {
        painter.fillRect(rect, brand.accent);
        words(painter, QPointF(rect.left() + (rect.width() - caption.row.width) / 2, rect.top() + 18 * s));
    } else if (treatment == u"sticker") {
        painter.save();
        painter.translate(rect.center());
        painter.rotate(-4);
        painter.translate(-rect.center());
        fillRounded(painter, rect, 22 * s, brand.accent);
        strokeInside(painter, rect, 22 * s, std::max(7 * s, 1.0), Qt::white);
        words(painter, rect.topLeft() + QPointF(30 * s, 16 * s));
        painter.restore();
    } else {
        words(painter, rect.topLeft());
    }
}

void paintCaptionBlock(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, const Frame &f,
                       const QString &family)
{
    const double s = f.scale;
    const Caption caption = layoutCaption(look, f, family);
    const QMarginsF tagInsets(34 * s, 11 * s, 30 * s, 11 * s);
    std::optional<Line> tag;
    if (look.pin.style == u"tag")
        tag.emplace(titleWords().join(u' '), fontOf(family, 36 * s, QFont::DemiBold));
    const QSizeF tagSize = tag ? labelSize(*tag, tagInsets) : QSizeF();
    const double gap = tag ? 14 * s : 0;
    const double columnWidth = std::max(caption.size.width(), tagSize.width());
    const double columnHeight = tagSize.height() + gap + caption.size.height();
    const double frameWidth = f.width - 128 * s;
    const double frameLeft = (f.width - frameWidth) / 2;
    const double x = look.captions.align == u"left" ? frameLeft : frameLeft + (frameWidth - columnWidth) / 2;
    const double top = f.height * look.captions.y - columnHeight / 2;
    if (tag)
        paintLabel(painter, *tag, QPointF(x, top), tagInsets, withAlpha(brand.primary, 0.94), 0, 12 * s, brand);
    paintCaption(painter, caption, QPointF(x, top + tagSize.height() + gap), look, brand, f);
}

void paintPin(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, const Frame &f,
              const QString &family)
{
    const double s = f.scale;
    const bool strip = look.pin.style == u"strip";
    const Line title(titleWords().join(u' '), fontOf(family, 44 * s, QFont::DemiBold));
    const QMarginsF insets(24 * s, 12 * s, 24 * s, 12 * s);
    const QSizeF size = labelSize(title, insets);
    const QPointF topLeft(f.width / 2 - size.width() / 2, f.height * look.pin.y - size.height() / 2);
    paintLabel(painter, title, topLeft, insets, withAlpha(brand.primary, 0.92), strip ? 0 : 40 * s,
               strip ? std::optional<double>(12 * s) : std::nullopt, brand);
}

void paintDecor(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, const Frame &f,
                const QString &family)
{
    const double s = f.scale;
    const QRectF whole(0, 0, f.width, f.height);
    const QString &decor = look.decor;
    if (decor == u"border") {
        strokeInside(painter, whole, 0, 44 * s, isLight(brand.primary) ? brand.primary : pale(brand.primary));
        strokeInside(painter, whole.adjusted(44 * s, 44 * s, -44 * s, -44 * s), 0, std::max(6 * s, 1.0), brand.accent);
    } else if (decor == u"sideBar") {
        const double accent = std::max(16 * s, 2.0);
        painter.fillRect(QRectF(0, 0, accent, f.height), brand.accent);
        painter.fillRect(QRectF(accent, 0, std::max(6 * s, 1.0), f.height), brand.primary);
    } else if (decor == u"gradient") {
        QLinearGradient gradient(0, f.height / 2, 0, f.height);
        gradient.setColorAt(0, withAlpha(Qt::black, 0));
        gradient.setColorAt(1, withAlpha(Qt::black, 0.78));
        painter.fillRect(QRectF(0, f.height / 2, f.width, f.height / 2), gradient);
    } else if (decor == u"quoteMark") {
        const QFont font = fontOf(family, 260 * s, QFont::Bold);
        const Line open(QStringLiteral("\u201C"), font);
        const Line close(QStringLiteral("\u201D"), font);
        const double centreY = f.height * look.captions.y + 40 * s;
        open.draw(painter, QPointF(30 * s, centreY - open.height / 2), brand.accent);
        close.draw(painter, QPointF(f.width - 30 * s - close.width, centreY - close.height / 2), brand.accent);
    }
}

} // namespace

const QStringList &titleWords()
{
    static const QStringList words = {QStringLiteral("Your"), QStringLiteral("calls"), QStringLiteral("are"),
                                      QStringLiteral("already"), QStringLiteral("content")};
    return words;
}

const QStringList &captionWords()
{
    static const QStringList words = {QStringLiteral("stop"), QStringLiteral("writing"), QStringLiteral("posts"),
                                      QStringLiteral("from"), QStringLiteral("scratch"), QStringLiteral("weekly")};
    return words;
}

QColor ink()
{
    return QColor(0x1A, 0x1C, 0x21);
}

bool isLight(const QColor &colour)
{
    // 0.299 r + 0.587 g + 0.114 b > 150/255 with r, g, b = R/255, G/255,
    // B/255, in whole numbers so that exactly 150/255 is never light.
    const QColor c = colour.toRgb();
    return 299 * c.red() + 587 * c.green() + 114 * c.blue() > 150 * 1000;
}

QColor pale(const QColor &colour)
{
    const QColor c = colour.toRgb();
    const auto lift = [](float v) { return v + (1 - v) * 0.88f; };
    return QColor::fromRgbF(lift(c.redF()), lift(c.greenF()), lift(c.blueF()));
}

QColor deep(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return QColor::fromRgbF(c.redF() * 0.8f, c.greenF() * 0.8f, c.blueF() * 0.8f);
}

QColor textOn(const QColor &colour)
{
    return isLight(colour) ? ink() : QColor(Qt::white);
}

Frame frameOf(double width)
{
    return {width, width * 16 / 9, width / 1080};
}

QPointF hookCentre(const VideoTemplate &look, double width)
{
    const Frame f = frameOf(width);
    if (look.hook.style == u"split")
        return {f.width * 0.5, f.height * 0.25};
    return {f.width * look.hook.x, f.height * look.hook.y};
}

double hookBoxWidth(const VideoTemplate &look, double width)
{
    const Frame f = frameOf(width);
    if (look.hook.style == u"band" || look.hook.style == u"split")
        return f.width * look.hook.width;
    return std::max(f.width * look.hook.width - 80 * f.scale, 40.0);
}

std::optional<QColor> hookFill(const VideoTemplate &look, const BrandLook &brand)
{
    const QString &style = look.hook.style;
    if (style == u"overlay")
        return std::nullopt;
    if (style == u"card")
        return isLight(brand.primary) ? brand.primary : pale(brand.primary);
    if (style == u"quote")
        return deep(brand.primary);
    return brand.primary;
}

QRectF hookRect(const VideoTemplate &look, double width, const QString &family)
{
    if (look.hook.style == u"none")
        return {};
    return layoutHook(look, BrandLook(), width, family).box;
}

void paint(QPainter &painter, const VideoTemplate &look, const BrandLook &brand, double width, const Options &options)
{
    const Frame f = frameOf(width);
    const QRectF whole(0, 0, f.width, f.height);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(whole, cornerRadius, cornerRadius);
    painter.setClipPath(clip);

    paintScene(painter, look, f);
    if (look.motion.dim > 0)
        painter.fillRect(whole, withAlpha(Qt::black, look.motion.dim));
    paintFraming(painter, look, brand, f);
    if (look.hook.style != u"none")
        paintHook(painter, look, brand, f, options);
    paintDecor(painter, look, brand, f, options.family);
    if ((look.pin.style == u"pill" || look.pin.style == u"strip") && look.hook.style == u"none")
        paintPin(painter, look, brand, f, options.family);
    paintCaptionBlock(painter, look, brand, f, options.family);

    painter.setClipping(false);
    strokeInside(painter, whole, cornerRadius, 1, frameBorder);
    painter.restore();
}

QImage image(const VideoTemplate &look, const BrandLook &brand, double width, const Options &options, double pixelRatio)
{
    const Frame f = frameOf(width);
    QImage picture(QSizeF(f.width * pixelRatio, f.height * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter, look, brand, width, options);
    return picture;
}

QString accessibleName(const VideoTemplate &look)
{
    return QStringLiteral("Preview of the ") + look.name + QStringLiteral(" template");
}

} // namespace TemplatePreviewPainter
