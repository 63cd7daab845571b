#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// A look: how a rendered reel frames the video and draws its hook box, title
// label, captions, brand element and motion. Reading is lenient key by key;
// every value is forced into its list or range before use.
struct VideoTemplate
{
    struct Range
    {
        double lower;
        double upper;
    };

    struct Fit
    {
        QStringList content{};
        QStringList scene{};
        bool operator==(const Fit &) const = default;
    };

    struct Hook
    {
        QString style = QStringLiteral("box");
        double x = 0.5;
        double y = 0.31;
        double width = 0.82;
        QString align = QStringLiteral("center");
        qint64 radius = 16;
        qint64 padding = 52;
        qint64 textSize = 88;
        double fillOpacity = 1.0;
        bool outline = false;
        bool shadow = true;
        double duration = 2.3; // seconds
        QString tag{};         // at most 40 characters
        bool operator==(const Hook &) const = default;
    };

    struct Pin
    {
        QString style = QStringLiteral("pill");
        double y = 0.12;
        bool operator==(const Pin &) const = default;
    };

    struct Captions
    {
        QString treatment = QStringLiteral("box");
        qint64 size = 64;
        qint64 maxWords = 3;
        double y = 0.8;
        bool uppercase = false;
        QString entrance = QStringLiteral("pop");
        QString align = QStringLiteral("center");
        bool operator==(const Captions &) const = default;
    };

    struct Motion
    {
        bool punchIns = true;
        double punchStrength = 1.16;
        bool pushIn = false;
        double dim = 0.0;
        bool blur = true;
        bool operator==(const Motion &) const = default;
    };

    QString id = QStringLiteral("boxed");
    QString name = QStringLiteral("boxed");
    QString description{};
    bool builtin = false; // set by the library, never trusted from a file
    Fit fit{};
    Hook hook{};
    Pin pin{};
    Captions captions{};
    QString framing = QStringLiteral("full");
    QString decor = QStringLiteral("none");
    Motion motion{};

    bool operator==(const VideoTemplate &) const = default;

    // The allowed values, compared exactly.
    static const QStringList &hookStyles();
    static const QStringList &aligns();
    static const QStringList &pinStyles();
    static const QStringList &treatments();
    static const QStringList &entrances();
    static const QStringList &framings();
    static const QStringList &decors();
    static const QStringList &captionAligns();

    static constexpr Range xyRange{0.05, 0.95};
    static constexpr Range widthRange{0.3, 1.0};
    static constexpr Range opacityRange{0.0, 1.0};
    static constexpr Range durationRange{0.0, 5.0};
    static constexpr Range punchRange{1.0, 1.35};
    static constexpr Range dimRange{0.0, 0.8};

    // Clamped; none only when `value` is not a JSON object. A missing "name"
    // takes the id.
    static std::optional<VideoTemplate> decode(const QJsonValue &value);
    static std::optional<VideoTemplate> decode(const QByteArray &bytes);

    // Every key, always.
    QJsonObject encode() const;

    void clamp();
};
