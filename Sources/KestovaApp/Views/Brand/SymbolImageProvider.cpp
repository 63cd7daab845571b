#include "Views/Brand/SymbolImageProvider.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace {

// Where a symbol's shape comes from: an Adwaita icon ("<context>/<icon>") or
// one of the program's own drawings (":<name>").
const QHash<QString, QString> &shapes()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("arrow.clockwise"), QStringLiteral("actions/view-refresh-symbolic")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral(":arrow.down.circle.fill")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("emblems/emblem-synchronizing-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("actions/go-up-symbolic")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("actions/view-fullscreen-symbolic")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("actions/view-restore-symbolic")},
        {QStringLiteral("at"), QStringLiteral("actions/mail-message-new-symbolic")},
        {QStringLiteral("briefcase.fill"), QStringLiteral("emblems/emblem-documents-symbolic")},
        {QStringLiteral("bubble.left.and.text.bubble.right.fill"), QStringLiteral("actions/chat-message-new-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("mimetypes/x-office-calendar-symbolic")},
        {QStringLiteral("camera.fill"), QStringLiteral("devices/camera-photo-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("actions/object-select-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblems/emblem-ok-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblems/emblem-default-symbolic")},
        {QStringLiteral("checklist"), QStringLiteral("actions/view-list-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("ui/pan-down-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("ui/pan-end-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("ui/pan-start-symbolic")},
        {QStringLiteral("circle"), QStringLiteral("ui/radio-symbolic")},
        {QStringLiteral("cloud.bolt"), QStringLiteral(":cloud.bolt")},
        {QStringLiteral("doc.badge.ellipsis"), QStringLiteral(":doc.badge.ellipsis")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("actions/edit-copy-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("actions/view-more-horizontal-symbolic")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("status/dialog-error-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("status/dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral(":exclamationmark.triangle.fill")},
        {QStringLiteral("film"), QStringLiteral(":film")},
        {QStringLiteral("folder"), QStringLiteral("places/folder-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblems/emblem-system-symbolic")},
        {QStringLiteral("gift.fill"), QStringLiteral(":gift.fill")},
        {QStringLiteral("globe"), QStringLiteral("legacy/web-browser-symbolic")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral(":hand.raised.fill")},
        {QStringLiteral("lightbulb"), QStringLiteral(":lightbulb")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("actions/system-search-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("devices/audio-input-microphone-symbolic")},
        {QStringLiteral("minus.circle"), QStringLiteral("actions/list-remove-symbolic")},
        {QStringLiteral("music.note"), QStringLiteral("emblems/emblem-music-symbolic")},
        {QStringLiteral("paperplane.fill"), QStringLiteral(":paperplane.fill")},
        {QStringLiteral("pause.fill"), QStringLiteral("actions/media-playback-pause-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("actions/document-edit-symbolic")},
        {QStringLiteral("person.2.fill"), QStringLiteral("legacy/system-users-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("actions/media-playback-start-symbolic")},
        {QStringLiteral("play.rectangle.fill"), QStringLiteral("emblems/emblem-videos-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("actions/list-add-symbolic")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("actions/view-dual-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("categories/preferences-other-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral(":sparkles")},
        {QStringLiteral("text.alignleft"), QStringLiteral("actions/format-justify-left-symbolic")},
        {QStringLiteral("text.quote"), QStringLiteral(":text.quote")},
        {QStringLiteral("trash"), QStringLiteral("places/user-trash-symbolic")},
        {QStringLiteral("video"), QStringLiteral("devices/camera-video-symbolic")},
        {QStringLiteral("video.fill"), QStringLiteral("devices/camera-web-symbolic")},
        {QStringLiteral("waveform"), QStringLiteral("mimetypes/audio-x-generic-symbolic")},
        {QStringLiteral("wifi.slash"), QStringLiteral(":wifi.slash")},
        {QStringLiteral("xmark"), QStringLiteral("ui/window-close-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral(":xmark.circle.fill")},
    };
    return table;
}

const QHash<QString, QColor> &palette()
{
    // The design system's palette (Brand.qml), by name.
    static const QHash<QString, QColor> table = {
        {QStringLiteral("bg"), QColor(0x0c, 0x0b, 0x0a)},      {QStringLiteral("bg2"), QColor(0x12, 0x11, 0x10)},
        {QStringLiteral("card"), QColor(0x17, 0x16, 0x14)},    {QStringLiteral("line"), QColor(0x2a, 0x27, 0x24)},
        {QStringLiteral("line2"), QColor(0x3a, 0x36, 0x32)},   {QStringLiteral("text"), QColor(0xf2, 0xec, 0xe2)},
        {QStringLiteral("muted"), QColor(0xc4, 0xbc, 0xb0)},   {QStringLiteral("faint"), QColor(0x8a, 0x82, 0x77)},
        {QStringLiteral("gold"), QColor(0xd4, 0xaf, 0x5f)},    {QStringLiteral("gold2"), QColor(0xe8, 0xc9, 0x7f)},
        {QStringLiteral("goldInk"), QColor(0x16, 0x13, 0x0d)}, {QStringLiteral("red"), QColor(0xe5, 0x48, 0x4d)},
        {QStringLiteral("green"), QColor(0x7f, 0xc0, 0x8a)},   {QStringLiteral("amber"), QColor(0xe0, 0xa9, 0x4a)},
    };
    return table;
}

constexpr int defaultSide = 32;

} // namespace

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

std::optional<QString> SymbolImageProvider::shapeFile(const QString &name)
{
    const auto found = shapes().constFind(name);
    if (found == shapes().cend())
        return std::nullopt;
    if (found->startsWith(QLatin1Char(':')))
        return QStringLiteral(":/qt-project.org/imports/Kestova/qml/symbols/%1.svg").arg(found->mid(1));
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("icons/Adwaita/scalable/%1.svg").arg(*found));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

QStringList SymbolImageProvider::names()
{
    QStringList all = shapes().keys();
    all.sort();
    return all;
}

std::optional<QColor> SymbolImageProvider::colour(const QString &colour)
{
    const auto named = palette().constFind(colour);
    if (named != palette().cend())
        return *named;
    // "#rrggbb" or "#aarrggbb" (as QML writes a colour), also without the "#".
    QString text = colour.startsWith(QLatin1Char('#')) ? colour : QLatin1Char('#') + colour;
    if ((text.size() != 7 && text.size() != 9) || !QColor::isValidColorName(text))
        return std::nullopt;
    return QColor::fromString(text);
}

QImage SymbolImageProvider::render(const QString &name, const QColor &colour, int side)
{
    const std::optional<QString> file = shapeFile(name);
    if (!file)
        return {};
    QSvgRenderer svg(*file);
    if (!svg.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the shape's proportions inside the square.
    QSizeF shape = svg.defaultSize();
    if (shape.isEmpty())
        shape = QSizeF(side, side);
    shape.scale(side, side, Qt::KeepAspectRatio);
    svg.render(&painter,
               QRectF((side - shape.width()) / 2, (side - shape.height()) / 2, shape.width(), shape.height()));
    // One colour: keep the drawn coverage, replace its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    const std::optional<QColor> tint =
        slash < 0 ? std::optional<QColor>(palette().value(QStringLiteral("text"))) : colour(id.mid(slash + 1));
    int side = qMax(requestedSize.width(), requestedSize.height());
    if (side <= 0)
        side = defaultSide;
    QImage image = tint ? render(name, *tint, side) : QImage();
    if (image.isNull()) {
        // A transparent square: an unknown symbol takes its place and shows nothing.
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}
