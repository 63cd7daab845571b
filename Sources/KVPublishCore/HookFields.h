#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>

// The hook of one proposed clip as the shortlist describes it: its strongest
// line, the kind of line, and when it is spoken. Reading never fails; a value
// of the wrong shape only leaves its field absent.
struct HookFields
{
    enum class Kind { Question, Belief, Statement };

    std::optional<QString> id{};   // the clip id as written
    std::optional<QString> line{}; // trimmed, never empty
    std::optional<Kind> kind{};
    // Start and end in the shortlist's time unit, start < end.
    std::optional<std::pair<double, double>> range{};

    bool operator==(const HookFields &) const = default;

    bool hasHook() const { return range.has_value(); }

    // One clip object of shortlist.json: "id", "hookLine" (falling back to
    // "spec"."hookLine"), "hookType" in any case, "spec"."hook". A value
    // that is not an object gives every field absent.
    static HookFields fromClip(const QJsonValue &clip);

    // Every clip of a shortlist.json with an id, keyed by that id exactly as
    // written; a later clip replaces an earlier one with the same id. Empty
    // when the bytes are not an object with a "clips" list.
    static QHash<QString, HookFields> byID(const QByteArray &shortlistData);

    // The raw value ("question", "belief", "statement") and the display label.
    static QString rawValue(Kind kind);
    static QString label(Kind kind);
    // Exact and case-sensitive.
    static std::optional<Kind> kindFromRaw(const QString &raw);
};
