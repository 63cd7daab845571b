#include "Ledger/ReviewStore.h"

#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/LedgerFile.h"
#include "State/AppState.h"
#include "State/WorkspaceSettings.h"

#include "ClipID.h"
#include "DamagedFile.h"
#include "Recording.h"
#include "ShortlistLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcReview, "kestova.review")

namespace {

ReviewStore *instance = nullptr;

constexpr double staleRerenderSeconds = 10800;

// A change reels.json did not take (unreadable, locked, not written): its
// own sentence, else nothing.
std::optional<QString> refusal(const LedgerFile::Outcome &outcome)
{
    using Kind = LedgerFile::Outcome::Kind;
    if (outcome.kind == Kind::written || outcome.kind == Kind::unchanged)
        return std::nullopt;
    return outcome.sentence;
}

// What a file holds, and whether it is there and could be read.
struct FileContent
{
    bool exists = false;
    bool readable = false;
    QByteArray bytes;
};

FileContent readBytes(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {.exists = true, .readable = false, .bytes = {}};
    QByteArray bytes = file.readAll();
    return {.exists = true, .readable = file.error() == QFileDevice::NoError, .bytes = std::move(bytes)};
}

} // namespace

// One read of the files, made on the worker.
struct ReviewStore::Snapshot
{
    LedgerFile::Loaded ledger;
    std::optional<SchedulerStatus> status;
    QList<PublishChannel> channels;
    QStringList targets;
    QStringList unreadable;
};

ReviewStore::ReviewStore(const QString &stateRoot, const QString &workspace, Clock clock, QObject *parent,
                         UnreadableFinder otherUnreadable)
    : QObject(parent), m_root(stateRoot), m_workspace(workspace), m_clock(std::move(clock)),
      m_otherUnreadable(std::move(otherUnreadable))
{
    if (!instance)
        instance = this;
    m_worker.setMaxThreadCount(1);
    m_timer.setInterval(reloadMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ReviewStore::reload);
    m_timer.start();
    reload();
}

ReviewStore::~ReviewStore()
{
    if (instance == this)
        instance = nullptr;
}

ReviewStore *ReviewStore::shared()
{
    return instance;
}

QString ReviewStore::ledgerProblem() const
{
    return m_ledgerState == LedgerState::unreadable
               ? KVSupport::DamagedFile::unreadableSentence(QFileInfo(LedgerFile::path(m_root)).fileName())
               : QString();
}

void ReviewStore::setMessage(const std::optional<QString> &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

void ReviewStore::setMessageText(const QString &text)
{
    setMessage(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

ReviewStore::Snapshot ReviewStore::read(const QString &root, const QString &workspace,
                                        const UnreadableFinder &otherUnreadable)
{
    Snapshot snapshot{.ledger = LedgerFile::read(root),
                      .status = SchedulerStatus::load(root),
                      .channels = {},
                      .targets = {},
                      .unreadable = {}};
    if (snapshot.ledger.state == LedgerFile::Loaded::State::unreadable)
        snapshot.unreadable.append(LedgerFile::path(root));

    // A settings.json that is not an object keeps every channel, as the
    // scheduler's own choice does; it is named among the unreadable files.
    const WorkspaceSettings settings = WorkspaceSettings::read(workspace);
    if (settings.unreadable)
        snapshot.unreadable.append(workspace + QStringLiteral("/settings.json"));

    const QString channelsPath = root + QStringLiteral("/channels.json");
    const FileContent channelsFile = readBytes(channelsPath);
    const std::optional<QList<PublishChannel>> channels =
        channelsFile.readable ? AppState::decodeChannels(channelsFile.bytes) : std::nullopt;
    if (channelsFile.exists && !channels)
        snapshot.unreadable.append(channelsPath);
    snapshot.channels = channels.value_or(QList<PublishChannel>());
    for (const PublishChannel &channel : PublishChannel::targetChannels(snapshot.channels, settings.settings))
        snapshot.targets.append(channel.id);

    if (AutoScheduleSettings::read(root).unreadable)
        snapshot.unreadable.append(root + QStringLiteral("/autoschedule.json"));
    // Not the scheduler's, but the banner is the one place that names them.
    if (otherUnreadable)
        snapshot.unreadable.append(otherUnreadable(workspace));
    return snapshot;
}

void ReviewStore::apply(const Snapshot &snapshot)
{
    const LedgerState state =
        snapshot.ledger.state == LedgerFile::Loaded::State::unreadable ? LedgerState::unreadable : LedgerState::read;
    // The read shares its ledger with the ledger file's snapshot: one that
    // reads the same is taken all the same, so that the store never keeps a
    // second copy of a large ledger beside the snapshot's.
    const bool sameLedger =
        snapshot.ledger.ledger.reels.isSharedWith(m_ledger.reels) || snapshot.ledger.ledger == m_ledger;
    m_ledger = snapshot.ledger.ledger;
    if (!sameLedger || state != m_ledgerState) {
        m_ledgerState = state;
        Q_EMIT ledgerChanged();
    }
    if (snapshot.status != m_status) {
        m_status = snapshot.status;
        Q_EMIT statusChanged();
    }
    m_channels = snapshot.channels;
    m_targets = snapshot.targets;
    if (snapshot.unreadable != m_unreadable) {
        for (const QString &path : snapshot.unreadable) {
            if (!m_unreadable.contains(path))
                qCWarning(lcReview).noquote()
                    << KVSupport::DamagedFile::unreadableSentence(QFileInfo(path).fileName()) << path;
        }
        for (const QString &path : std::as_const(m_unreadable)) {
            if (!snapshot.unreadable.contains(path))
                qCInfo(lcReview).noquote() << path << QStringLiteral("reads again");
        }
        m_unreadable = snapshot.unreadable;
        Q_EMIT unreadableChanged();
    }
}

template <typename Work, typename Done> void ReviewStore::enqueue(Work work, Done done)
{
    ++m_jobs;
    m_worker.start([self = QPointer(this), root = m_root, workspace = m_workspace, work = std::move(work),
                    done = std::move(done), otherUnreadable = m_otherUnreadable]() mutable {
        auto result = work();
        Snapshot snapshot = read(root, workspace, otherUnreadable);
        // Back on the main thread, where the guard is read.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result), snapshot = std::move(snapshot), done = std::move(done)]() mutable {
                if (!self)
                    return;
                self->apply(snapshot);
                done(std::move(result));
                --self->m_jobs;
            },
            Qt::QueuedConnection);
    });
}

void ReviewStore::reload()
{
    // One read on its way at a time; a reload asked meanwhile reads once
    // more after it, since the first may have read before the change.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    enqueue([] { return true; },
            [this](bool) {
                m_reading = false;
                if (m_readAgain) {
                    m_readAgain = false;
                    reload();
                }
            });
}

QString ReviewStore::key(const QString &videoPath)
{
    const QFileInfo video(videoPath);
    return ReelLedger::key(video.dir().dirName(), video.fileName());
}

QDateTime ReviewStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void ReviewStore::askForPass()
{
    if (m_runSoon)
        m_runSoon(passDelaySeconds);
}

Lifecycle ReviewStore::lifecycle(const QString &videoPath) const
{
    return m_ledger.lifecycle(key(videoPath), m_targets, now());
}

void ReviewStore::approve(const QString &videoPath)
{
    const QString reel = key(videoPath);
    const QDateTime at = now();
    enqueue([root = m_root, reel,
             at] { return LedgerFile::mutate(root, [&](ReelLedger &ledger) { ledger.approve(reel, at); }).outcome; },
            [this](const LedgerFile::Outcome &outcome) {
                // Only an approval the ledger holds asks for a pass and counts.
                if (const std::optional<QString> sentence = refusal(outcome)) {
                    setMessage(sentence);
                    return;
                }
                askForPass();
                if (m_successMoment)
                    m_successMoment();
            });
}

void ReviewStore::reject(const QString &videoPath)
{
    const QString reel = key(videoPath);
    const QDateTime at = now();
    enqueue([root = m_root, reel,
             at] { return LedgerFile::mutate(root, [&](ReelLedger &ledger) { return ledger.reject(reel, at); }); },
            [this](const auto &result) {
                if (result.value)
                    setMessage(rejectScheduledMessage);
                else if (const std::optional<QString> sentence = refusal(result.outcome))
                    setMessage(sentence);
            });
}

void ReviewStore::undo(const QString &videoPath)
{
    const QString reel = key(videoPath);
    enqueue([root = m_root,
             reel] { return LedgerFile::mutate(root, [&](ReelLedger &ledger) { return ledger.undo(reel); }); },
            [this](const auto &result) {
                if (result.value == ReviewError::alreadyScheduled)
                    setMessage(undoScheduledMessage);
                else if (const std::optional<QString> sentence = refusal(result.outcome))
                    setMessage(sentence);
            });
}

void ReviewStore::retry(const QString &videoPath)
{
    const QString reel = key(videoPath);
    enqueue([root = m_root,
             reel] { return LedgerFile::mutate(root, [&](ReelLedger &ledger) { ledger.retry(reel); }).outcome; },
            [this](const LedgerFile::Outcome &outcome) {
                if (const std::optional<QString> sentence = refusal(outcome)) {
                    setMessage(sentence);
                    return;
                }
                askForPass();
            });
}

void ReviewStore::applyReplacements(const QString &stem, const QString &workspace)
{
    const QDateTime at = now();
    enqueue([root = m_root, stem, workspace, at] { return carryOver(root, stem, workspace, at); },
            [this](bool changed) {
                if (changed)
                    askForPass();
            });
}

bool ReviewStore::carryOver(const QString &root, const QString &stem, const QString &workspace, const QDateTime &at)
{
    if (!Recording::isSafeStem(stem))
        return false;
    QFile shortlist(workspace + QStringLiteral("/jobs/") + stem + QStringLiteral("/shortlist.json"));
    if (!shortlist.open(QIODevice::ReadOnly))
        return false;
    const QMap<QString, QString> links = ShortlistLinks::replaces(shortlist.readAll());
    if (links.isEmpty())
        return false;

    // Reel files name their clip before the first "_", not always in the
    // case the shortlist uses: both sides are compared in normal form.
    QMap<QString, QString> keyByID;
    for (const QString &file : Recording::reelFiles(stem, workspace)) {
        const QFileInfo info(file);
        const QString base = info.completeBaseName();
        const qsizetype underscore = base.indexOf(u'_');
        const QString id = ClipID::normalized(underscore < 0 ? base : base.left(underscore));
        if (!keyByID.contains(id))
            keyByID.insert(id, ReelLedger::key(stem, info.fileName()));
    }

    // QMap iterates its keys in ascending text order: the pairs by new id.
    const auto result = LedgerFile::mutate(root, [&](ReelLedger &ledger) {
        bool changed = false;
        for (auto link = links.begin(); link != links.end(); ++link) {
            const QString newID = ClipID::normalized(link.key());
            const QString oldID = ClipID::normalized(link.value());
            if (!keyByID.contains(newID) || !keyByID.contains(oldID))
                continue;
            if (ledger.carryOver(keyByID.value(newID), link.key(), keyByID.value(oldID), at))
                changed = true;
        }
        return changed;
    });
    return result.value && result.outcome.kind == LedgerFile::Outcome::Kind::written;
}

void ReviewStore::finishRerenders(const QString &stem, const QString &workspace)
{
    const QDateTime at = now();
    enqueue(
        [root = m_root, stem, workspace, at] {
            endRerenders(root, stem, workspace, at);
            return true;
        },
        [](bool) {});
}

void ReviewStore::endRerenders(const QString &root, const QString &stem, const QString &workspace, const QDateTime &at)
{
    const QString prefix = stem + u'/';
    const bool safe = Recording::isSafeStem(stem);
    LedgerFile::mutate(root, [&](ReelLedger &ledger) {
        if (safe) {
            QStringList keys;
            for (auto entry = ledger.reels.cbegin(); entry != ledger.reels.cend(); ++entry) {
                if (entry.key().startsWith(prefix) && entry->rerenderingSince)
                    keys.append(entry.key());
            }
            for (const QString &reel : keys) {
                const QString name = reel.section(u'/', -1);
                const QFileInfo file(workspace + QStringLiteral("/output/") + stem + u'/' + name);
                const QDateTime modified = file.isFile() ? file.lastModified() : QDateTime();
                const QDateTime since = *ledger.reels.value(reel).rerenderingSince;
                ledger.endRerender({reel}, at, modified.isValid() && modified >= since);
            }
        }
        ledger.releaseStaleRerenders(at, staleRerenderSeconds);
    });
}
