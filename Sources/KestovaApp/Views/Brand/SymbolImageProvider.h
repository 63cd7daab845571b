#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QString>

#include <optional>

// `image://symbol/<name>/<colour>`: one of the symbols the views name (the
// names of the design, "arrow.clockwise", "trash", …) drawn in one colour.
// The shapes come from the desktop's Adwaita symbolic icons, and from SVGs
// drawn for this program where Adwaita has no fitting one; every name is in
// one table. The colour is a palette name ("gold", "faint", …) or a colour
// text ("#8a8277", "#808a8277" with alpha); a QML colour concatenated into
// the address works as it is. An unknown name or colour gives an empty
// image (the view draws nothing), never a warning.
class SymbolImageProvider : public QQuickImageProvider
{
public:
    SymbolImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The SVG file (or resource) that draws `name`; none for an unknown name.
    static std::optional<QString> shapeFile(const QString &name);
    // Every symbol name of the table, sorted.
    static QStringList names();
    // `colour` as a palette name or colour text; none when it is neither.
    static std::optional<QColor> colour(const QString &colour);
    // The symbol drawn `side` × `side` pixels in `colour`; null for an unknown name.
    static QImage render(const QString &name, const QColor &colour, int side);
};
