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

    static QString rawValue(Kind kind);
    static QString rawValue(Status status);
    // Exact comparison; any other text is none.
    static std::optional<Kind> kindFromRaw(const QString &raw);
    static std::optional<Status> statusFromRaw(const QString &raw);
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
};
