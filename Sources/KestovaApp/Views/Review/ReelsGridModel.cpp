#include "Views/Review/ReelsGridModel.h"

#include "ClipID.h"
#include "Clips/Shortlist.h"
#include "Clips/TemplateOverrides.h"
#include "Format.h"
#include "Ledger/ReviewStore.h"
#include "Library/VideoMetadata.h"
#include "ReelFile.h"
#include "Views/Review/ReelCardRules.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

QString actionName(ReelCardRules::ReviewButton::Action action)
{
    using Action = ReelCardRules::ReviewButton::Action;
    switch (action) {
    case Action::Approve:
        return QStringLiteral("approve");
    case Action::Reject:
        return QStringLiteral("reject");
    case Action::Retry:
        return QStringLiteral("retry");
    case Action::Undo:
        break;
    }
    return QStringLiteral("undo");
}

QString detailName(ReelCardRules::Detail::Kind kind)
{
    using Kind = ReelCardRules::Detail::Kind;
    switch (kind) {
    case Kind::Channels:
        return QStringLiteral("channels");
    case Kind::Note:
        return QStringLiteral("note");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::None:
        break;
    }
    return {};
}

// The caption beside the reel, exactly as written; none when it is missing,
// not UTF-8 or blank.
std::optional<QString> readCaption(const QString &video)
{
    const QFileInfo info(video);
    QFile file(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    if (utf8.hasError() || text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ReelsGridModel::ReelsGridModel(QString stem, ReviewStore &review, QString thumbsDir, std::optional<QString> bundle,
                               Clock clock, QObject *parent)
    : QAbstractListModel(parent), m_stem(std::move(stem)), m_review(review), m_thumbsDir(std::move(thumbsDir)),
      m_library(std::move(bundle)), m_clock(std::move(clock))
{
    connect(&m_review, &ReviewStore::ledgerChanged, this, &ReelsGridModel::reorder);
    connect(&m_review, &ReviewStore::statusChanged, this, &ReelsGridModel::refresh);
    connect(&m_review, &ReviewStore::messageChanged, this, &ReelsGridModel::changed);
    connect(&m_library, &TemplateLibrary::templatesChanged, this, &ReelsGridModel::refresh);
    connect(&m_library, &TemplateLibrary::poolChanged, this, &ReelsGridModel::refresh);
}

void ReelsGridModel::setReels(const QStringList &files)
{
    if (files == m_files) {
        shown();
        return;
    }
    m_files = files;
    for (auto it = m_loaded.begin(); it != m_loaded.end();) {
        if (!files.contains(it.key()))
            it = m_loaded.erase(it);
        else
            ++it;
    }
    reorder();
    shown();
}

void ReelsGridModel::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        refresh();
    }
}

void ReelsGridModel::setOffloaded(bool offloaded)
{
    if (offloaded != m_offloaded) {
        m_offloaded = offloaded;
        refresh();
    }
}

void ReelsGridModel::setVideoMissing(bool missing)
{
    if (missing != m_videoMissing) {
        m_videoMissing = missing;
        refresh();
    }
}

void ReelsGridModel::setAvailableWidth(double width)
{
    if (width != m_availableWidth) {
        m_availableWidth = width;
        Q_EMIT changed();
    }
}

void ReelsGridModel::reorder()
{
    const QStringList ordered = RenderedReels::ordered(m_files, m_review.ledger());
    if (ordered != m_ordered) {
        beginResetModel();
        m_ordered = ordered;
        endResetModel();
    }
    refresh();
}

void ReelsGridModel::refresh()
{
    if (!m_ordered.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_ordered.size()) - 1));
    Q_EMIT changed();
}

void ReelsGridModel::shown()
{
    for (const QString &file : std::as_const(m_files))
        load(file);
}

void ReelsGridModel::load(const QString &file)
{
    Loaded &loaded = m_loaded[file];
    const QDateTime stamp = QFileInfo(file).lastModified();
    if (loaded.loading || (loaded.videoStamp.isValid() && loaded.videoStamp == stamp))
        return;
    loaded.loading = true;
    const QString cacheDir = m_thumbsDir + QStringLiteral("/reels/") + m_stem;
    const QString key = QFileInfo(file).completeBaseName();
    const QPointer<ReelsGridModel> guard(this);
    // Runs on the global pool; the handle is not needed, the result comes
    // back by a queued call.
    (void)QtConcurrent::run([guard, file, key, cacheDir, stamp] {
        const bool poster = VideoMetadata::reelPoster(file, key, cacheDir).has_value();
        const std::optional<VideoProbe> probe = VideoMetadata::probe(file);
        const std::optional<double> duration = probe ? probe->duration : std::nullopt;
        // Back on the main thread, where the guard is read.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, file, stamp, poster, duration] {
                if (guard)
                    guard->applyLoaded(file, stamp, poster, duration);
            },
            Qt::QueuedConnection);
    });
}

void ReelsGridModel::applyLoaded(const QString &file, const QDateTime &stamp, bool poster,
                                 std::optional<double> duration)
{
    // The row may have gone, or hold a newer file, while the worker ran.
    if (!m_files.contains(file) || !m_loaded.contains(file))
        return;
    Loaded &loaded = m_loaded[file];
    loaded.loading = false;
    loaded.videoStamp = stamp;
    const QString jpeg = m_thumbsDir + QStringLiteral("/reels/") + m_stem + u'/' + QFileInfo(file).completeBaseName() +
                         QStringLiteral(".jpg");
    loaded.poster = poster ? jpeg : QString();
    loaded.posterStamp = poster ? QFileInfo(jpeg).lastModified().toMSecsSinceEpoch() : 0;
    loaded.duration = duration;
    loaded.caption = readCaption(file);
    const int row = int(m_ordered.indexOf(file));
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
    if (QFileInfo(file).lastModified() != stamp)
        load(file);
}

QString ReelsGridModel::path(int row) const
{
    return row >= 0 && row < m_ordered.size() ? m_ordered.at(row) : QString();
}

std::optional<QString> ReelsGridModel::choiceFor(const QString &file) const
{
    const QString id = ReelFile::reelID(file);
    QFile overrides(TemplateOverrides::url(m_stem));
    if (overrides.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(overrides.readAll()).object();
        // The queue names reel files after the id upper-cased: the choice
        // stored under the shortlist's spelling is the same clip's.
        if (object.value(id).isString())
            return object.value(id).toString();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString() && ClipID::same(it.key(), id))
                return it.value().toString();
        }
    }
    if (const std::optional<Shortlist> shortlist = Shortlist::load(m_stem, Workspace::root())) {
        for (const Shortlist::Clip &clip : shortlist->clips) {
            if (ClipID::same(clip.id, id))
                return clip.proposedTemplate();
        }
    }
    return std::nullopt;
}

bool ReelsGridModel::copied(const Loaded &loaded) const
{
    if (loaded.copies.isEmpty())
        return false;
    // Each copy schedules its own reset; a later copy does not push an
    // earlier reset back.
    const QDateTime at = now();
    QDateTime lastReset;
    for (const QDateTime &copy : loaded.copies) {
        const QDateTime reset = copy.addMSecs(copiedMilliseconds);
        if (reset <= at && (!lastReset.isValid() || reset > lastReset))
            lastReset = reset;
    }
    const QDateTime lastCopy = *std::max_element(loaded.copies.begin(), loaded.copies.end());
    return !lastReset.isValid() || lastCopy > lastReset;
}

int ReelsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ordered.size());
}

QVariant ReelsGridModel::data(const QModelIndex &index, int role) const
{
    const QString file = index.isValid() ? path(index.row()) : QString();
    if (file.isEmpty())
        return {};
    const Lifecycle lifecycle = m_review.lifecycle(file);
    const ReelEntry entry = m_review.ledger().entry(ReviewStore::key(file));
    const Loaded loaded = m_loaded.value(file);
    if (!m_review.ledgerRead()) {
        if (const std::optional<QVariant> unknown = unknownLedger(role))
            return *unknown;
    }
    switch (role) {
    case PathRole:
        return file;
    case TitleRole:
        return ReelFile::title(file);
    case RejectedRole:
        return std::holds_alternative<Lifecycle::Rejected>(lifecycle.state);
    case BadgeTextRole:
        return ReelCardRules::badgeText(lifecycle, entry);
    case BadgeTintRole:
        return ReelCardRules::badgeTint(lifecycle);
    case DetailKindRole:
    case DetailTextRole: {
        const ReelCardRules::Detail detail = ReelCardRules::badgeDetail(lifecycle, entry, m_review.channels());
        return role == DetailKindRole ? detailName(detail.kind) : detail.text;
    }
    case RerenderNoteRole:
        return ReelCardRules::rerenderNote(entry);
    case RerenderNoteHelpRole:
        return !entry.rerenderingSince && entry.rerenderedAt
                   ? QStringLiteral("Rendered again with the current settings; its review state was kept")
                   : QString();
    case ReviewButtonsRole: {
        QVariantList buttons;
        for (const ReelCardRules::ReviewButton &b : ReelCardRules::reviewButtons(lifecycle))
            buttons.append(QVariantMap{{QStringLiteral("text"), b.text},
                                       {QStringLiteral("action"), actionName(b.action)},
                                       {QStringLiteral("gold"), b.gold},
                                       {QStringLiteral("help"), b.help}});
        return buttons;
    }
    case CanApproveRole:
        return ReelCardRules::canApprove(lifecycle);
    case CanRejectRole:
        return ReelCardRules::canReject(lifecycle);
    case RerenderEnabledRole:
        return !ReelCardRules::rerenderHelp(entry, rerenderBlock()).has_value();
    case RerenderHelpRole:
        return ReelCardRules::rerenderHelp(entry, rerenderBlock())
            .value_or(QStringLiteral("Re-render (keeps its review state). Use the arrow to pick a different look."));
    case CurrentLookRole: {
        QSet<QString> known;
        for (const VideoTemplate &t : m_library.templates())
            known.insert(t.id);
        return ReelCardRules::currentLook(choiceFor(file), m_library.effectivePool(), known);
    }
    case PosterRole: {
        if (loaded.poster.isEmpty())
            return QString();
        const bool grey = std::holds_alternative<Lifecycle::Rejected>(lifecycle.state);
        return QStringLiteral("image://reelposter/") + QString::fromLatin1(QUrl::toPercentEncoding(loaded.poster)) +
               QStringLiteral("?v=") + QString::number(loaded.posterStamp) +
               (grey ? QStringLiteral("&grey=1") : QStringLiteral("&grey=0"));
    }
    case LengthRole:
        return loaded.duration ? Format::clock(*loaded.duration) : QStringLiteral("…");
    case HasCaptionRole:
        return loaded.caption.has_value();
    case CopiedRole:
        return copied(loaded);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReelsGridModel::roleNames() const
{
    return {{PathRole, "path"},
            {TitleRole, "title"},
            {RejectedRole, "rejected"},
            {BadgeTextRole, "badgeText"},
            {BadgeTintRole, "badgeTint"},
            {DetailKindRole, "detailKind"},
            {DetailTextRole, "detailText"},
            {RerenderNoteRole, "rerenderNote"},
            {RerenderNoteHelpRole, "rerenderNoteHelp"},
            {ReviewButtonsRole, "reviewButtons"},
            {CanApproveRole, "canApprove"},
            {CanRejectRole, "canReject"},
            {RerenderEnabledRole, "rerenderEnabled"},
            {RerenderHelpRole, "rerenderHelp"},
            {CurrentLookRole, "currentLook"},
            {PosterRole, "poster"},
            {LengthRole, "length"},
            {HasCaptionRole, "hasCaption"},
            {CopiedRole, "copied"}};
}

std::optional<QVariant> ReelsGridModel::unknownLedger(int role) const
{
    const QString problem = m_review.ledgerProblem();
    switch (role) {
    case RejectedRole:
    case CanApproveRole:
    case CanRejectRole:
    case RerenderEnabledRole:
        return false;
    case BadgeTextRole:
        return ReelCardRules::unknownBadge;
    case BadgeTintRole:
        return QStringLiteral("faint");
    case DetailKindRole:
        return problem.isEmpty() ? QString() : QStringLiteral("error");
    case DetailTextRole:
    case RerenderHelpRole:
        return problem;
    case ReviewButtonsRole:
        return QVariantList();
    default:
        return std::nullopt;
    }
}

QString ReelsGridModel::countsLine() const
{
    if (!m_review.ledgerRead())
        return QStringLiteral("%1 rendered · review state unknown").arg(m_files.size());
    QList<Lifecycle> lifecycles;
    for (const QString &file : m_files)
        lifecycles.append(m_review.lifecycle(file));
    return RenderedReels::counts(lifecycles);
}

QString ReelsGridModel::message() const
{
    return m_review.messageText();
}

QVariantList ReelsGridModel::pool() const
{
    return m_library.poolRows();
}

std::optional<QString> ReelsGridModel::rerenderBlock() const
{
    return RenderedReels::rerenderBlock(m_offloaded, m_videoMissing, m_busy);
}

void ReelsGridModel::clearMessage()
{
    m_review.setMessage(std::nullopt);
}

void ReelsGridModel::play(int row)
{
    if (const QString file = path(row); !file.isEmpty())
        Q_EMIT playRequested(file);
}

void ReelsGridModel::schedule(int row)
{
    if (const QString file = path(row); !file.isEmpty() && m_review.ledgerRead())
        m_review.approve(file);
}

void ReelsGridModel::approve(int row)
{
    if (const QString file = path(row); !file.isEmpty() && data(index(row), CanApproveRole).toBool())
        m_review.approve(file);
}

void ReelsGridModel::reject(int row)
{
    if (const QString file = path(row); !file.isEmpty() && data(index(row), CanRejectRole).toBool())
        m_review.reject(file);
}

void ReelsGridModel::undo(int row)
{
    if (const QString file = path(row); !file.isEmpty() && m_review.ledgerRead())
        m_review.undo(file);
}

void ReelsGridModel::retry(int row)
{
    if (const QString file = path(row); !file.isEmpty() && m_review.ledgerRead())
        m_review.retry(file);
}

void ReelsGridModel::review(int row, const QString &action)
{
    if (action == QLatin1String("approve"))
        approve(row);
    else if (action == QLatin1String("reject"))
        reject(row);
    else if (action == QLatin1String("undo"))
        undo(row);
    else if (action == QLatin1String("retry"))
        retry(row);
}

void ReelsGridModel::rerender(int row)
{
    const QString file = path(row);
    if (file.isEmpty() || !data(index(row), RerenderEnabledRole).toBool())
        return;
    RenderedReels::sendRerender({file}, m_review, m_rerender);
}

void ReelsGridModel::rerenderAs(int row, const QString &templateID)
{
    const QString file = path(row);
    if (file.isEmpty() || !data(index(row), RerenderEnabledRole).toBool())
        return;
    // Stored under the shortlist's spelling of the clip, which the reel
    // file carries upper-cased, so that the proposed card and the render
    // read one entry.
    QString clip = ReelFile::reelID(file);
    if (const std::optional<Shortlist> shortlist = Shortlist::load(m_stem, Workspace::root())) {
        for (const Shortlist::Clip &c : shortlist->clips) {
            if (ClipID::same(c.id, clip)) {
                clip = c.id;
                break;
            }
        }
    }
    TemplateOverrides::set(m_stem, clip, templateID);
    RenderedReels::sendRerender({file}, m_review, m_rerender);
}

void ReelsGridModel::copyCaption(int row)
{
    const QString file = path(row);
    if (file.isEmpty() || !m_loaded.value(file).caption)
        return;
    QGuiApplication::clipboard()->setText(*m_loaded.value(file).caption);
    m_loaded[file].copies.append(now());
    Q_EMIT dataChanged(index(row), index(row), {CopiedRole});
    QTimer::singleShot(copiedMilliseconds, this, [this, file] {
        const int at = int(m_ordered.indexOf(file));
        if (at >= 0)
            Q_EMIT dataChanged(index(at), index(at), {CopiedRole});
    });
}
