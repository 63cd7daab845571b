#pragma once

#include <QByteArray>
#include <QColor>
#include <QMetaType>
#include <QString>

#include <optional>

// The user's brand colours as every look preview draws them: "primary",
// "accent" and "font" of the workspace's brand.json. A value that isn't a
// six-digit hexadecimal colour text keeps its default; a file that can't be
// read or isn't a JSON object gives all defaults. Nothing is cached.
struct BrandLook
{
    static inline const QColor defaultPrimary = QColor(0x1A, 0x1C, 0x21);
    static inline const QColor defaultAccent = QColor(0x1D, 0x5B, 0xFB);

    QColor primary = defaultPrimary;
    QColor accent = defaultAccent;
    std::optional<QString> fontName{}; // drawn with nowhere; kept for the screens

    bool operator==(const BrandLook &) const = default;

    static BrandLook decode(const QByteArray &bytes);
    // <workspace>/brand.json; the workspace root by default.
    static BrandLook load();
    static BrandLook load(const QString &workspace);
};

Q_DECLARE_METATYPE(BrandLook)
