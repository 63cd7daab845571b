#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One text or image post of a recording, as posts.json holds it.
struct SocialPost
{
    enum class Kind { Story, Opinion, List, MythVsFact, HowTo };
    enum class Status { Proposed, Approved, Rejected };

    QString id{};
    Kind type = Kind::Opinion;
    QString hook{};
    QString body{};
    std::optional<QString> cta{};
    std::optional<QString> xVariant{};
    std::optional<QString> sourceClipId{};
    std::optional<QList<qint64>> sourceSentences{};
    std::optional<QString> imageTemplate{};
    std::optional<QString> imageSize{};
    std::optional<QString> image{};
    std::optional<double> faceTime{};
    Status status = Status::Proposed;
    std::optional<QStringList> channels{};

    bool operator==(const SocialPost &) const = default;

    static const QList<Kind> &allKinds();
    static QString rawValue(Kind kind);
    static QString label(Kind kind); // "Myth vs fact"
    static QString rawValue(Status status);
    // Exact comparison; any other text is none.
    static std::optional<Kind> kindFromRaw(const QString &raw);
    static std::optional<Status> statusFromRaw(const QString &raw);

    // hook, body and cta, each trimmed, the empty ones dropped, joined with a
    // blank line.
    QString fullText() const;
    // The text one service gets: the short variant on a short-form service
    // when it is not empty (sent as stored), else the long form; cut to the
    // service's limit in user-perceived characters, ending in "…".
    QString text(const QString &service) const;
    bool hasImage() const { return image && !image->isEmpty(); }

    // Service names are compared lower-cased.
    static qint64 charLimit(const QString &service);
    static bool isShortForm(const QString &service);
    static std::optional<qint64> guidance(const QString &service);
};

// The content of jobs/<stem>/posts.json.
struct PostsFile
{
    qint64 version = 1;
    QString stem{};
    QList<SocialPost> posts{};

    bool operator==(const PostsFile &) const = default;

    // Strict at the top ("version", "stem", "posts" and every post's "id"
    // must be there with their types), lenient inside a post: a missing or
    // wrong "type" is opinion, "status" proposed, "hook" and "body" empty,
    // every optional field absent.
    static std::optional<PostsFile> decode(const QByteArray &bytes);
    // Pretty-printed with sorted keys; optional fields only when present.
    std::optional<QByteArray> encoded() const;
};
