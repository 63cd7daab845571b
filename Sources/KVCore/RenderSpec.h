#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The render instructions of one clip, taken from the recording's shortlist
// into jobs/<stem>/spec.json under the reel key (the upper-cased clip id,
// "_" and a slug of the title), which is also the file name of the reel.
// Untyped JSON throughout, so that keys unknown here pass through.
namespace RenderSpec {

enum class Kind {
    Render,   // "render": the first render of a clip
    Rerender, // "rerender": render again with the stored entry
};

QString kindName(Kind kind);
std::optional<Kind> kindFromName(const QString &name);

// The new spec.json and what the build step needs besides it.
struct Merged
{
    QJsonObject spec;
    QString key;
    std::optional<QString> caption;
    QString title;

    bool operator==(const Merged &) const = default;
};

// Why a clip cannot be merged; `id` is upper-cased.
struct MergeError
{
    enum class Kind {
        NotInShortlist,
        NoSegs,
        NothingToRerender,
        UnsafeID, // the id is a file name and an argument: refused before anything is written
    };
    Kind kind = Kind::NotInShortlist;
    QString id;

    // The sentence shown on the reel's card.
    QString description() const;

    bool operator==(const MergeError &) const = default;
};

// Upper-cased clip id → clip object of shortlist.json ("clips" in file
// order, a later clip replacing an earlier one of the same id). Empty for
// anything that is not an object with an array of objects in "clips".
QHash<QString, QJsonObject> clips(const QByteArray &shortlistData);

// One shortlist clip's render entry (what the render list keeps for it);
// none without a non-empty "spec" object holding a non-empty "segs" array.
std::optional<QJsonObject> entry(const QJsonObject &clip);

// The new spec.json for one clip: its entry under the key of its existing
// reel file, else of its stored entry, else a fresh key; every other entry
// of the same clip removed.
std::variant<Merged, MergeError> merge(const QJsonObject &spec, const QString &id, Kind kind,
                                       const QHash<QString, QJsonObject> &shortlist, const QStringList &renderedKeys);

// Up to `words` words of the title (accents folded, ASCII letters and digits
// only, stop words dropped unless nothing else is left), joined with "-",
// cut to 32 characters; "clip" when nothing is left.
QString slug(const QString &title, int words = 3);

// The clip id part of a reel key, upper-cased: the first piece between "_".
QString letter(const QString &key);

// Pretty-printed with keys sorted at every level.
QByteArray encode(const QJsonObject &spec);

} // namespace RenderSpec
