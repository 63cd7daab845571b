#include "Views/Review/ProposedReelsModel.h"

#include "Clips/ColdOpenStore.h"
#include "Clips/TemplateOverrides.h"
#include "Rendering/RenderQueueRunner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QJsonObject readObject(const QString &path)
{
    const std::optional<QByteArray> bytes = readFile(path);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

QString stateName(ProposedReelRules::CardState::Kind kind)
{
    using Kind = ProposedReelRules::CardState::Kind;
    switch (kind) {
    case Kind::Queued:
        return QStringLiteral("queued");
    case Kind::Rendering:
        return QStringLiteral("rendering");
    case Kind::Failed:
        return QStringLiteral("failed");
    case Kind::Rendered:
        return QStringLiteral("rendered");
    case Kind::Proposed:
        break;
    }
    return QStringLiteral("proposed");
}

} // namespace

ProposedReelsModel::ProposedReelsModel(QString stem, RenderQueueRunner &queue, DismissedMoments dismissed,
                                       std::optional<QString> bundle, QObject *parent)
    : QAbstractListModel(parent), m_stem(std::move(stem)), m_queue(queue), m_dismissedStore(std::move(dismissed)),
      m_library(std::move(bundle))
{
    connect(&m_queue, &RenderQueueRunner::stateChanged, this, &ProposedReelsModel::refreshRows);
    connect(&m_library, &TemplateLibrary::templatesChanged, this, &ProposedReelsModel::refreshRows);
    connect(&m_library, &TemplateLibrary::poolChanged, this, &ProposedReelsModel::refreshRows);
}

void ProposedReelsModel::setShortlist(const std::optional<Shortlist> &shortlist)
{
    if (shortlist == m_shortlist)
        return;
    m_shortlist = shortlist;
    if (m_seeded) {
        m_seeded = false;
        seed();
    }
    rebuild();
}

void ProposedReelsModel::setRendered(const QSet<QString> &ids)
{
    if (ids == m_rendered)
        return;
    m_rendered = ids;
    for (auto it = m_selected.begin(); it != m_selected.end();) {
        if (ProposedReelRules::contains(ids, *it))
            it = m_selected.erase(it);
        else
            ++it;
    }
    rebuild();
}

void ProposedReelsModel::setRendering(const QSet<QString> &ids)
{
    if (ids == m_rendering)
        return;
    m_rendering = ids;
    refreshRows();
}

void ProposedReelsModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refreshRows();
}

void ProposedReelsModel::setLinkedCounts(const QHash<QString, int> &counts)
{
    if (counts == m_linked)
        return;
    m_linked = counts;
    refreshRows();
}

void ProposedReelsModel::setPlayerStopAt(std::optional<double> stopAt)
{
    if (stopAt == m_stopAt)
        return;
    m_stopAt = stopAt;
    refreshRows();
}

void ProposedReelsModel::shown()
{
    seed();
    loadChoices();
    rebuild();
}

void ProposedReelsModel::seed()
{
    if (m_seeded)
        return;
    m_seeded = true;
    const std::optional<QString> createdAt = m_shortlist ? m_shortlist->createdAt : std::nullopt;
    m_dismissed = m_dismissedStore.load(m_stem, createdAt);
    m_selected = m_shortlist ? ProposedReelRules::seeded(*m_shortlist, m_rendered, m_dismissed) : QSet<QString>();
}

void ProposedReelsModel::loadChoices()
{
    readOverrides();
    readColdOpen();
    m_coldOpenDefault =
        ColdOpenOverrides::editingDefault(readObject(Workspace::root() + QStringLiteral("/editing.json")));
}

void ProposedReelsModel::readOverrides()
{
    m_overrides.clear();
    const QJsonObject object = readObject(TemplateOverrides::url(m_stem));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            m_overrides.insert(it.key(), it.value().toString());
    }
}

void ProposedReelsModel::readColdOpen()
{
    const std::optional<QByteArray> bytes = readFile(ColdOpenStore::url(m_stem));
    m_coldOpen = bytes ? ColdOpenOverrides::decode(*bytes) : ColdOpenOverrides::Map();
}

void ProposedReelsModel::rebuild()
{
    const QList<Shortlist::Clip> rows =
        m_shortlist ? ProposedReelRules::pending(*m_shortlist, m_rendered, m_dismissed) : QList<Shortlist::Clip>();
    const auto ids = [](const QList<Shortlist::Clip> &clips) {
        QStringList list;
        for (const Shortlist::Clip &c : clips)
            list.append(c.id);
        return list;
    };
    if (ids(rows) != ids(m_rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        Q_EMIT changed();
        return;
    }
    m_rows = rows;
    refreshRows();
}

void ProposedReelsModel::refreshRows()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    Q_EMIT changed();
}

const Shortlist::Clip *ProposedReelsModel::clip(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

ProposedReelRules::CardState ProposedReelsModel::state(const QString &clipID) const
{
    return ProposedReelRules::cardState(clipID, m_rendered, m_rendering, m_queue.state().card(m_stem, clipID));
}

int ProposedReelsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProposedReelsModel::data(const QModelIndex &index, int role) const
{
    const Shortlist::Clip *c = index.isValid() ? clip(index.row()) : nullptr;
    if (!c)
        return {};
    using Kind = ProposedReelRules::CardState::Kind;
    const ProposedReelRules::CardState cardState = state(c->id);
    const std::optional<QString> override = ProposedReelRules::lookup(m_overrides, c->id);
    QSet<QString> known;
    for (const VideoTemplate &t : m_library.templates())
        known.insert(t.id);
    switch (role) {
    case ClipIdRole:
        return c->id;
    case TitleRole:
        return c->title;
    case RecommendedRole:
        return c->recommended == true;
    case TierLengthRole:
        return ProposedReelRules::tierLength(*c).value_or(QString());
    case HookLineRole:
        return c->hookInfo && c->hookInfo->line ? *c->hookInfo->line : QString();
    case ParagraphRole:
        return ProposedReelRules::paragraph(*c).value_or(QString());
    case FlagsRole:
        return c->flags.value_or(QStringList());
    case StateRole:
        return stateName(cardState.kind);
    case StateChipRole:
        return ProposedReelRules::stateChip(cardState);
    case FailureRole:
        return cardState.kind == Kind::Failed ? QStringLiteral("Render failed: ") + cardState.text : QString();
    case CheckedRole:
        return m_selected.contains(c->id);
    case CheckableRole:
        return cardState.kind == Kind::Proposed || cardState.kind == Kind::Failed;
    case RemovableRole:
        return cardState.kind == Kind::Proposed && !ProposedReelRules::contains(m_rendering, c->id);
    case GoldBorderRole:
        return cardState.kind == Kind::Proposed && m_selected.contains(c->id);
    case RangeTextRole:
        return ProposedReelRules::rangeText(*c);
    case CaptionRole:
        return c->caption.value_or(QString());
    case CaptionMarkupRole: {
        QString escaped = c->caption.value_or(QString()).toHtmlEscaped();
        escaped.replace(u'\n', QStringLiteral("<br>"));
        return QStringLiteral("<b>Caption</b> ") + escaped;
    }
    case CanPreviewRole:
        return c->start.has_value() && c->end.has_value();
    case PreviewingRole:
        return m_stopAt.has_value() && c->end.has_value() && *m_stopAt == *c->end;
    case CurrentTemplateRole:
    case TemplateNameRole: {
        const QString pick =
            ProposedReelRules::templatePick(override, c->proposedTemplate(), m_library.effectivePool(), known);
        if (role == CurrentTemplateRole)
            return pick;
        for (const VideoTemplate &t : m_library.templates()) {
            if (t.id == pick)
                return t.name;
        }
        return pick;
    }
    case TemplateEnabledRole:
        return m_library.effectivePool().size() >= 2;
    case TemplateTooltipRole:
        return c->templateReason.value_or(QStringLiteral("Template for this reel"));
    case HasOverrideRole:
        return override.has_value();
    case ColdOpenShownRole:
        return cardState.kind == Kind::Proposed && c->hookInfo && c->hookInfo->hasHook();
    case ColdOpenOnRole: {
        const bool hasHook = c->hookInfo && c->hookInfo->hasHook();
        const std::optional<bool> entry = ProposedReelRules::lookup(m_coldOpen, c->id);
        return hasHook && entry.value_or(m_coldOpenDefault);
    }
    case OptionsOpenRole:
        return m_optionsOpen.contains(c->id);
    case LinkedCountRole:
        return m_linked.value(c->id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProposedReelsModel::roleNames() const
{
    return {{ClipIdRole, "clipId"},
            {TitleRole, "title"},
            {RecommendedRole, "recommended"},
            {TierLengthRole, "tierLength"},
            {HookLineRole, "hookLine"},
            {ParagraphRole, "paragraph"},
            {FlagsRole, "flags"},
            {StateRole, "cardState"},
            {StateChipRole, "stateChip"},
            {FailureRole, "failure"},
            {CheckedRole, "checked"},
            {CheckableRole, "checkable"},
            {RemovableRole, "removable"},
            {GoldBorderRole, "goldBorder"},
            {RangeTextRole, "rangeText"},
            {CaptionRole, "caption"},
            {CaptionMarkupRole, "captionMarkup"},
            {CanPreviewRole, "canPreview"},
            {PreviewingRole, "previewing"},
            {TemplateNameRole, "templateName"},
            {TemplateEnabledRole, "templateEnabled"},
            {TemplateTooltipRole, "templateTooltip"},
            {CurrentTemplateRole, "currentTemplate"},
            {HasOverrideRole, "hasOverride"},
            {ColdOpenShownRole, "coldOpenShown"},
            {ColdOpenOnRole, "coldOpenOn"},
            {OptionsOpenRole, "optionsOpen"},
            {LinkedCountRole, "linkedCount"}};
}

QString ProposedReelsModel::eyebrow() const
{
    return m_shortlist ? ProposedReelRules::eyebrow(*m_shortlist) : QString();
}

QString ProposedReelsModel::subtitle() const
{
    return m_shortlist ? ProposedReelRules::subtitle(*m_shortlist, int(m_rows.size())) : QString();
}

QStringList ProposedReelsModel::chosen() const
{
    return m_shortlist ? ProposedReelRules::chosen(*m_shortlist, m_selected, m_rendered, m_rendering, m_dismissed)
                       : QStringList();
}

QString ProposedReelsModel::selectLabel() const
{
    return ProposedReelRules::selectLabel(int(chosen().size()), int(m_rows.size()));
}

static ProposedReelRules::Status footerStatus(const std::optional<Shortlist> &shortlist, const QSet<QString> &rendering,
                                              int pending, int chosen)
{
    return ProposedReelRules::status(shortlist.value_or(Shortlist()), rendering, pending, chosen);
}

QString ProposedReelsModel::statusKind() const
{
    switch (footerStatus(m_shortlist, m_rendering, int(m_rows.size()), int(chosen().size())).kind) {
    case ProposedReelRules::Status::Kind::Rendering:
        return QStringLiteral("rendering");
    case ProposedReelRules::Status::Kind::Done:
        return QStringLiteral("done");
    case ProposedReelRules::Status::Kind::Hint:
        return QStringLiteral("hint");
    case ProposedReelRules::Status::Kind::None:
        break;
    }
    return QStringLiteral("none");
}

QString ProposedReelsModel::statusText() const
{
    return footerStatus(m_shortlist, m_rendering, int(m_rows.size()), int(chosen().size())).text;
}

QString ProposedReelsModel::renderLabel() const
{
    return ProposedReelRules::renderLabel(int(chosen().size()));
}

bool ProposedReelsModel::renderEnabled() const
{
    return !m_busy && !chosen().isEmpty();
}

QString ProposedReelsModel::renderTooltip() const
{
    return ProposedReelRules::renderTooltip(m_busy);
}

QString ProposedReelsModel::notes() const
{
    return m_shortlist && m_shortlist->notes ? *m_shortlist->notes : QString();
}

QVariantList ProposedReelsModel::pool() const
{
    return m_library.poolRows();
}

void ProposedReelsModel::setChecked(int row, bool checked)
{
    const Shortlist::Clip *c = clip(row);
    if (!c || m_busy)
        return;
    if (checked)
        m_selected.insert(c->id);
    else
        m_selected.remove(c->id);
    refreshRows();
}

void ProposedReelsModel::selectAllOrNone()
{
    if (m_busy)
        return;
    if (chosen().size() != m_rows.size()) {
        m_selected.clear();
        for (const Shortlist::Clip &c : std::as_const(m_rows))
            m_selected.insert(c.id);
    } else {
        m_selected.clear();
    }
    refreshRows();
}

void ProposedReelsModel::renderSelected()
{
    if (!renderEnabled())
        return;
    Q_EMIT render(chosen());
}

void ProposedReelsModel::remove(int row)
{
    const Shortlist::Clip *c = clip(row);
    if (!c || !data(index(row), RemovableRole).toBool())
        return;
    const QString id = c->id;
    m_dismissed.insert(id);
    m_selected.remove(id);
    m_dismissedStore.save(m_stem, m_shortlist ? m_shortlist->createdAt : std::nullopt, m_dismissed);
    rebuild();
}

void ProposedReelsModel::retry(int row)
{
    if (const Shortlist::Clip *c = clip(row); c && !m_busy)
        Q_EMIT render({c->id});
}

void ProposedReelsModel::clearFailure(int row)
{
    const Shortlist::Clip *c = clip(row);
    if (!c)
        return;
    RenderQueueState state = m_queue.state();
    state.dismiss(m_stem, c->id);
    m_queue.setState(state);
    m_queue.save();
}

void ProposedReelsModel::setOptionsOpen(int row, bool open)
{
    const Shortlist::Clip *c = clip(row);
    if (!c)
        return;
    if (open)
        m_optionsOpen.insert(c->id);
    else
        m_optionsOpen.remove(c->id);
    Q_EMIT dataChanged(index(row), index(row), {OptionsOpenRole});
}

void ProposedReelsModel::chooseTemplate(int row, const QString &templateID)
{
    const Shortlist::Clip *c = clip(row);
    if (!c)
        return;
    TemplateOverrides::set(m_stem, c->id, templateID);
    readOverrides();
    refreshRows();
}

void ProposedReelsModel::useSuggestedTemplate(int row)
{
    const Shortlist::Clip *c = clip(row);
    if (!c)
        return;
    TemplateOverrides::set(m_stem, c->id, std::nullopt);
    readOverrides();
    refreshRows();
}

void ProposedReelsModel::setColdOpen(int row, bool on)
{
    const Shortlist::Clip *c = clip(row);
    if (!c || m_busy)
        return;
    ColdOpenStore::set(m_stem, c->id, on == m_coldOpenDefault ? std::nullopt : std::optional<bool>(on));
    readColdOpen();
    refreshRows();
}

void ProposedReelsModel::togglePreview(int row)
{
    const Shortlist::Clip *c = clip(row);
    if (!c || !c->start || !c->end)
        return;
    if (data(index(row), PreviewingRole).toBool())
        Q_EMIT stopRequested();
    else
        Q_EMIT previewRequested(*c->start, *c->end);
}
