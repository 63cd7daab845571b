#include "Views/Review/ProposedReelRules.h"

#include "ClipID.h"
#include "Format.h"

namespace ProposedReelRules {

bool contains(const QSet<QString> &ids, const QString &id)
{
    if (ids.contains(id))
        return true;
    const QString normal = ClipID::normalized(id);
    for (const QString &other : ids) {
        if (ClipID::normalized(other) == normal)
            return true;
    }
    return false;
}

QList<Shortlist::Clip> pending(const Shortlist &shortlist, const QSet<QString> &rendered,
                               const QSet<QString> &dismissed)
{
    QList<Shortlist::Clip> clips;
    for (const Shortlist::Clip &clip : shortlist.clips) {
        if (!contains(rendered, clip.id) && !contains(dismissed, clip.id))
            clips.append(clip);
    }
    return clips;
}

QStringList chosen(const Shortlist &shortlist, const QSet<QString> &selected, const QSet<QString> &rendered,
                   const QSet<QString> &rendering, const QSet<QString> &dismissed)
{
    QStringList ids;
    for (const Shortlist::Clip &clip : pending(shortlist, rendered, dismissed)) {
        if (selected.contains(clip.id) && !contains(rendering, clip.id) && !ids.contains(clip.id))
            ids.append(clip.id);
    }
    return ids;
}

QSet<QString> seeded(const Shortlist &shortlist, const QSet<QString> &rendered, const QSet<QString> &dismissed)
{
    QSet<QString> ids;
    for (const Shortlist::Clip &clip : pending(shortlist, rendered, dismissed)) {
        if (clip.recommended == true)
            ids.insert(clip.id);
    }
    return ids;
}

QString dismissKey(const QString &stem, const std::optional<QString> &createdAt)
{
    return QStringLiteral("dismissedMoments.") + stem + u'.' + createdAt.value_or(QString());
}

QString eyebrow(const Shortlist &shortlist)
{
    return shortlist.clips.isEmpty() ? QStringLiteral("No reels in this call") : QStringLiteral("Reels to render");
}

QString subtitle(const Shortlist &shortlist, int pendingCount)
{
    if (shortlist.clips.isEmpty())
        return QStringLiteral("No moment in this call passes your brand rules.");
    return QString::number(pendingCount) + QStringLiteral(" moment") +
           (pendingCount == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" still to render · tick the ones you want");
}

QString selectLabel(int chosenCount, int pendingCount)
{
    return chosenCount == pendingCount ? QStringLiteral("Select none") : QStringLiteral("Select all");
}

Status status(const Shortlist &shortlist, const QSet<QString> &rendering, int pendingCount, int chosenCount)
{
    if (!rendering.isEmpty()) {
        QStringList ids = rendering.values();
        ids.sort();
        return {Status::Kind::Rendering,
                QStringLiteral("Rendering ") + ids.join(QStringLiteral(", ")) + QStringLiteral(" one at a time…")};
    }
    if (shortlist.clips.isEmpty())
        return {};
    if (pendingCount == 0)
        return {Status::Kind::Done, QStringLiteral("Everything proposed has been rendered.")};
    if (chosenCount == 0)
        return {Status::Kind::Hint, QStringLiteral("Tick a clip to render it.")};
    return {Status::Kind::Hint, QStringLiteral("Renders in the background; the finished reels appear above, under Ready reels.")};
}

QString renderLabel(int chosenCount)
{
    return QStringLiteral("Render selected (") + QString::number(chosenCount) + u')';
}

QString renderTooltip(bool busy)
{
    return busy ? QStringLiteral("Wait for the current run to finish.")
                : QStringLiteral("Render the ticked clips on this computer, one at a time");
}

CardState cardState(const QString &id, const QSet<QString> &rendered, const QSet<QString> &rendering,
                    const std::optional<RenderQueueState::CardState> &queued)
{
    using Kind = CardState::Kind;
    if (contains(rendered, id))
        return {Kind::Rendered, {}};
    if (queued) {
        switch (queued->kind) {
        case RenderQueueState::CardState::Kind::Rendering:
            if (queued->of >= 2)
                return {Kind::Rendering, QStringLiteral("Rendering %1 of %2…").arg(queued->n).arg(queued->of)};
            return {Kind::Rendering, QStringLiteral("Rendering…")};
        case RenderQueueState::CardState::Kind::Failed:
            return {Kind::Failed, queued->reason};
        case RenderQueueState::CardState::Kind::Queued:
            return {Kind::Queued, {}};
        }
    }
    if (contains(rendering, id))
        return {Kind::Rendering, QStringLiteral("Rendering…")};
    return {Kind::Proposed, {}};
}

QString stateChip(const CardState &state)
{
    switch (state.kind) {
    case CardState::Kind::Rendering:
        return state.text;
    case CardState::Kind::Failed:
        return QStringLiteral("Failed");
    case CardState::Kind::Queued:
        return QStringLiteral("Queued");
    case CardState::Kind::Rendered:
        return QStringLiteral("Rendered");
    case CardState::Kind::Proposed:
        break;
    }
    return {};
}

std::optional<QString> tierLength(const Shortlist::Clip &clip)
{
    const QString word =
        clip.tier && clip.tier->toLower() == QLatin1String("long") ? QStringLiteral("Long") : QStringLiteral("Short");
    if (const std::optional<QString> length = clip.lengthLabel())
        return word + QStringLiteral(" · ") + *length;
    if (!clip.tier)
        return std::nullopt;
    return word;
}

std::optional<QString> paragraph(const Shortlist::Clip &clip)
{
    for (const std::optional<QString> &text : {clip.description, clip.point}) {
        if (text && !text->trimmed().isEmpty())
            return text->trimmed();
    }
    return std::nullopt;
}

QString rangeText(const Shortlist::Clip &clip)
{
    if (!clip.start || !clip.end)
        return {};
    return QStringLiteral("· ") + Format::clock(*clip.start) + QStringLiteral(" – ") + Format::clock(*clip.end);
}

QString templatePick(const std::optional<QString> &override, const std::optional<QString> &proposed,
                     const QStringList &pool, const QSet<QString> &known)
{
    QStringList available;
    for (const QString &id : pool) {
        if (known.contains(id))
            available.append(id);
    }
    if (available.isEmpty())
        return QStringLiteral("boxed");
    const std::optional<QString> current = override ? override : proposed;
    if (current && available.contains(*current))
        return *current;
    return available.first();
}

} // namespace ProposedReelRules
