#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The picture templates of image posts, by raw value.
namespace ImageTemplates {

// "face", "face_title", "li_card", "x_card", "face_x", "face_li", "quote", "list".
const QStringList &all();
// The raw value when it names a template; exact comparison.
std::optional<QString> fromRaw(const QString &raw);
// "face", "face_title", "face_x" and "face_li": the templates that show the
// speaker, so they need a video or the user's brand photo.
bool isFace(const QString &raw);

} // namespace ImageTemplates

// The user's image-post choices, "imagePosts" in the workspace's
// settings.json: templates switched on, the default picture size, and the
// template of each post type that names none.
struct ImagePostSettings
{
    QStringList enabled{};
    QString size{};
    QMap<QString, QString> defaults{};

    bool operator==(const ImagePostSettings &) const = default;

    // "1080x1350" (the built-in size) and "1080x1080".
    static const QStringList &sizes();
    static ImagePostSettings builtIn();

    // Read without the settings lock; a missing or unusable key takes its
    // built-in value, "defaults" laid over the built-in map.
    static ImagePostSettings load();
    static ImagePostSettings load(const QString &workspace);

    // Replaces "imagePosts" with exactly these three keys, under the
    // settings lock; every other key stays. The reason when it failed.
    std::optional<QString> save() const;
};
