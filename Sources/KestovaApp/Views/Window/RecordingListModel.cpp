#include "Views/Window/RecordingListModel.h"

#include "Clips/AutoFindManager.h"
#include "ContentIdeas.h"
#include "Format.h"
#include "Library/Offload.h"
#include "Library/RecordingStore.h"
#include "Transcription/Transcriber.h"
#include "Views/Brand/ThumbnailImageProvider.h"
#include "Views/Shared/StatusPill.h"

#include <QLocale>

namespace {

// Blanks and tabs only: a line break typed into the field stays.
QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

RecordingListModel::RecordingListModel(Sources sources, QObject *parent)
    : QAbstractListModel(parent), m_sources(std::move(sources))
{
    connect(m_sources.store, &RecordingStore::recordingsChanged, this, &RecordingListModel::rebuild);
    // Only a row whose still changed gets a new address (and so loads its
    // image again): stills arrive one by one while the list is shown.
    connect(m_sources.store, &RecordingStore::thumbnailsChanged, this, [this] { refreshAll({ThumbnailRole}); });
    connect(m_sources.transcriber, &Transcriber::statesChanged, this, [this] {
        refreshAll({RunningRole, PillLabelRole, PillTintRole, PillDotRole, CanOffloadRole});
    });
    if (m_sources.autoFind) {
        connect(m_sources.autoFind, &AutoFindManager::activeChanged, this, [this] {
            refreshAll({DiscoveringRole, ReadyRole});
        });
        connect(m_sources.autoFind, &AutoFindManager::recordsChanged, this, [this] { refreshAll({ReadyRole}); });
    }
    m_rows = m_sources.store->recordings();
}

QDateTime RecordingListModel::now() const
{
    return m_sources.now ? m_sources.now() : QDateTime::currentDateTimeUtc();
}

int RecordingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool RecordingListModel::matches(const Recording &recording, const QString &title, const QString &query)
{
    const QString wanted = trimmedBlanks(query);
    if (wanted.isEmpty())
        return true;
    const QLocale locale = QLocale::system();
    const QString needle = locale.toLower(wanted);
    const auto has = [&](const QString &field) { return locale.toLower(field).contains(needle); };
    const std::optional<Recording::Sidecar> &sidecar = recording.sidecar;
    return has(title) || has(recording.stem) || (sidecar && has(sidecar->roomCode.value_or(QString()))) ||
           (sidecar && has(sidecar->callName.value_or(QString())));
}

QString RecordingListModel::facts(const Recording &recording, const QDateTime &now, const QTimeZone &zone)
{
    QStringList parts;
    if (const std::optional<double> duration = recording.duration(now, zone))
        parts.append(Format::minutes(*duration));
    if (recording.fileSize >= 1)
        parts.append(Format::fileSize(recording.fileSize));
    return parts.join(QStringLiteral(" · "));
}

QVariant RecordingListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Recording &recording = m_rows.at(index.row());
    const auto pill = [&] {
        return StatusPill::of(recording.status, m_sources.transcriber->state(recording.stem),
                              StatusPill::unavailable(recording));
    };
    const std::optional<QString> active = m_sources.autoFind ? m_sources.autoFind->active() : std::nullopt;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return recording.title(now(), m_zone);
    case StemRole:
        return recording.stem;
    case UrlRole:
        return recording.url;
    case FactsRole:
        return facts(recording, now(), m_zone);
    case ThumbnailRole: {
        // Asked for only for the rows in view: that is when a still is made.
        const QImage still = m_sources.store->thumbnail(recording.stem);
        if (still.isNull())
            return QString();
        return ThumbnailImageProvider::source(recording.stem, QStringLiteral("rev=%1").arg(still.cacheKey()));
    }
    case SelectedRole:
        return m_sources.model.selected && m_sources.model.selected() == recording.url;
    case RunningRole:
        return m_sources.model.isRunning ? m_sources.model.isRunning(recording.url)
                                         : m_sources.transcriber->isActive(recording.stem);
    case PillLabelRole:
        return pill().label;
    case PillTintRole:
        return pill().tint;
    case PillDotRole:
        return pill().dot;
    case DiscoveringRole:
        return active == recording.stem;
    case ReadyRole: {
        if (active == recording.stem || !m_sources.autoFind)
            return QString();
        const std::optional<int> count = m_sources.autoFind->readyCount(recording);
        return count ? ContentIdeas::piecesLine(*count) : QString();
    }
    case AccessibleRole:
        return QStringList{recording.title(now(), m_zone), facts(recording, now(), m_zone), recording.status.label()}
            .join(QStringLiteral(", "));
    case CanOpenRole:
        return !recording.videoMissing;
    case CanOffloadRole:
        return !Offload::blockReason(
                    recording,
                    {.transcribing = [this](const QString &stem) { return m_sources.transcriber->isActive(stem); },
                     .blockReason = m_sources.model.blockReason})
                    .has_value();
    case CanDeleteRole:
        return !recording.status.callUnderWay();
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordingListModel::roleNames() const
{
    return {
        {StemRole, "stem"},
        {UrlRole, "url"},
        {TitleRole, "title"},
        {FactsRole, "facts"},
        {ThumbnailRole, "thumbnail"},
        {SelectedRole, "selected"},
        {RunningRole, "running"},
        {PillLabelRole, "pillLabel"},
        {PillTintRole, "pillTint"},
        {PillDotRole, "pillDot"},
        {DiscoveringRole, "discovering"},
        {ReadyRole, "ready"},
        {AccessibleRole, "accessibleLabel"},
        {CanOpenRole, "canOpen"},
        {CanOffloadRole, "canOffload"},
        {CanDeleteRole, "canDelete"},
    };
}

void RecordingListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    rebuild();
}

int RecordingListModel::total() const
{
    return int(m_sources.store->recordings().size());
}

int RecordingListModel::selectedRow() const
{
    const std::optional<QString> selected = m_sources.model.selected ? m_sources.model.selected() : std::nullopt;
    if (!selected)
        return -1;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).url == *selected)
            return int(row);
    }
    return -1;
}

QString RecordingListModel::emptyNote() const
{
    if (!m_rows.isEmpty())
        return {};
    if (!m_query.isEmpty())
        return QStringLiteral("No recording matches “%1”.").arg(m_query);
    return QStringLiteral("Nothing recorded yet. Take a call in any app, or drop a video here.");
}

std::optional<Recording> RecordingListModel::recording(const QString &url) const
{
    for (const Recording &recording : m_sources.store->recordings()) {
        if (recording.url == url)
            return recording;
    }
    return std::nullopt;
}

QString RecordingListModel::urlAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).url : QString();
}

void RecordingListModel::rebuild()
{
    const QDateTime moment = now();
    m_zone = QTimeZone::systemTimeZone();
    const bool everything = trimmedBlanks(m_query).isEmpty();
    QList<Recording> rows;
    for (const Recording &recording : m_sources.store->recordings()) {
        if (everything || matches(recording, recording.title(moment, m_zone), m_query))
            rows.append(recording);
    }
    const auto stems = [](const QList<Recording> &list) {
        QStringList all;
        for (const Recording &recording : list)
            all.append(recording.stem);
        return all;
    };
    if (stems(rows) == stems(m_rows)) {
        // The same rows: their fields may have changed, the views keep their place.
        m_rows = std::move(rows);
        announceAll({});
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    Q_EMIT totalChanged();
    Q_EMIT emptyNoteChanged();
    Q_EMIT selectedRowChanged();
}

void RecordingListModel::refreshAll(const QList<int> &roles)
{
    m_zone = QTimeZone::systemTimeZone();
    announceAll(roles);
}

void RecordingListModel::announceAll(const QList<int> &roles)
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

void RecordingListModel::selectionChanged()
{
    refreshAll({SelectedRole, FactsRole});
    Q_EMIT selectedRowChanged();
}

void RecordingListModel::runsChanged()
{
    refreshAll({RunningRole, CanOffloadRole});
}
