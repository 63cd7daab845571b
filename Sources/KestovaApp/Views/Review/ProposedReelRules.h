#pragma once

#include "Clips/Shortlist.h"
#include "RenderQueueState.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The texts, states and enabling of the proposed-reels list and its clip
// cards, as pure functions of the shortlist, the ids rendered, rendering and
// removed, and the user's ticks. Clip ids are compared in `ClipID`'s normal
// form, as the render queue and the reel files write them; ids are passed on
// exactly as the shortlist spells them.
namespace ProposedReelRules {

// Where one clip's card stands.
struct CardState
{
    enum class Kind { Proposed, Queued, Rendering, Failed, Rendered };
    Kind kind = Kind::Proposed;
    QString text{}; // Rendering: the progress text; Failed: the reason

    bool operator==(const CardState &) const = default;
};

// Whether `id` names one of `ids` (normal forms compared).
bool contains(const QSet<QString> &ids, const QString &id);

// The clips, in shortlist order, neither rendered nor removed.
QList<Shortlist::Clip> pending(const Shortlist &shortlist, const QSet<QString> &rendered,
                               const QSet<QString> &dismissed);
// The ticked pending clips that are not rendering, in shortlist order.
QStringList chosen(const Shortlist &shortlist, const QSet<QString> &selected, const QSet<QString> &rendered,
                   const QSet<QString> &rendering, const QSet<QString> &dismissed);
// The recommended pending clips: the first selection of a shortlist.
QSet<QString> seeded(const Shortlist &shortlist, const QSet<QString> &rendered, const QSet<QString> &dismissed);

// "dismissedMoments.<stem>.<createdAt>"; ends in the dot without createdAt.
QString dismissKey(const QString &stem, const std::optional<QString> &createdAt);

QString eyebrow(const Shortlist &shortlist);
QString subtitle(const Shortlist &shortlist, int pendingCount);
// "Select all" unless every pending clip is chosen.
QString selectLabel(int chosenCount, int pendingCount);

// The footer's status element.
struct Status
{
    enum class Kind { None, Rendering, Done, Hint };
    Kind kind = Kind::None;
    QString text{};
    bool operator==(const Status &) const = default;
};
Status status(const Shortlist &shortlist, const QSet<QString> &rendering, int pendingCount, int chosenCount);

QString renderLabel(int chosenCount);
QString renderTooltip(bool busy);

CardState cardState(const QString &id, const QSet<QString> &rendered, const QSet<QString> &rendering,
                    const std::optional<RenderQueueState::CardState> &queued);
// The state pill's text; empty for a proposed clip.
QString stateChip(const CardState &state);

// "Long · 48 s", "Short", or none.
std::optional<QString> tierLength(const Shortlist::Clip &clip);
// The description, else the point, trimmed; none when both are blank.
std::optional<QString> paragraph(const Shortlist::Clip &clip);
// "· 1:23 – 1:58" when both ends are known, else empty.
QString rangeText(const Shortlist::Clip &clip);

// The value of `id` in `map`, its key compared in normal form.
template <typename Value> std::optional<Value> lookup(const QMap<QString, Value> &map, const QString &id);

// The template a card shows: the user's pick for the clip, else its
// proposal, when the pool's known templates hold it; else the first of
// them; "boxed" when there is none.
QString templatePick(const std::optional<QString> &override, const std::optional<QString> &proposed,
                     const QStringList &pool, const QSet<QString> &known);

} // namespace ProposedReelRules

#include "ClipID.h"

template <typename Value>
std::optional<Value> ProposedReelRules::lookup(const QMap<QString, Value> &map, const QString &id)
{
    const auto exact = map.constFind(id);
    if (exact != map.cend())
        return *exact;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (ClipID::same(it.key(), id))
            return it.value();
    }
    return std::nullopt;
}
