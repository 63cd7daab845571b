#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The user's reel style: the style keys of the workspace's editing.json.
// "pool" is read with the rest but belongs to the template library.
struct VideoStyle
{
    struct Title
    {
        bool show = true;
        double position = 0.12;
        bool operator==(const Title &) const = default;
    };

    struct Captions
    {
        double position = 0.8;
        qint64 size = 64;
        qint64 maxWords = 3;
        QString emphasisColor = QStringLiteral("accent"); // "accent" or a hex colour
        bool uppercase = false;
        bool operator==(const Captions &) const = default;
    };

    enum class Preset { Bold, Editorial, Minimal, Custom };

    QString preset = QStringLiteral("bold");
    Title title{};
    Captions captions{};
    bool punchIns = true;
    bool backgroundBlur = true;
    bool introCard = true;
    QString look = QStringLiteral("ink");
    std::optional<QStringList> pool{};
    bool coldOpen = true;

    bool operator==(const VideoStyle &) const = default;

    // The older look names, in order.
    static const QStringList &looks();
    static constexpr double positionMin = 0.05;
    static constexpr double positionMax = 0.92;

    // Each key on its own: missing, null or of the wrong JSON type gives the
    // field's default; then clamped. None only when `value` is not an object.
    static std::optional<VideoStyle> decode(const QJsonValue &value);

    // Every field, "pool" only when present.
    QJsonObject encode() const;

    // Positions into 0.05…0.92, size into 36…110, maxWords into 1…6; an
    // unknown look becomes "ink" and an emphasis colour that is no hex
    // colour becomes "accent".
    void clamp();

    // The first preset whose nine values all equal the style's, else Custom.
    Preset matchingPreset() const;
    static QString presetName(Preset preset);
};
