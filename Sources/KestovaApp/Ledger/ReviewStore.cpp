#include "Ledger/ReviewStore.h"

#include "Ledger/LedgerFile.h"
#include "Scheduler/AutoScheduler.h"
#include "State/AppState.h"

#include "ClipID.h"
#include "Recording.h"
#include "ShortlistLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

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

} // namespace

ReviewStore::ReviewStore(const QString &stateRoot, const QString &workspace, Clock clock, QObject *parent)
    : QObject(parent), m_root(stateRoot), m_workspace(workspace), m_clock(std::move(clock)),
      m_ledger(LedgerFile::load(stateRoot)), m_status(SchedulerStatus::load(stateRoot))
{
    if (!instance)
        instance = this;
    m_timer.setInterval(reloadMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ReviewStore::reload);
    m_timer.start();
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

void ReviewStore::reload()
{
    ReelLedger ledger = LedgerFile::load(m_root);
    if (ledger != m_ledger) {
        m_ledger = std::move(ledger);
        Q_EMIT ledgerChanged();
    }
    std::optional<SchedulerStatus> status = SchedulerStatus::load(m_root);
    if (status != m_status) {
        m_status = std::move(status);
        Q_EMIT statusChanged();
    }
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

QStringList ReviewStore::targetChannels() const
{
    QFile file(m_workspace + QStringLiteral("/settings.json"));
    const QJsonObject settings =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    QStringList ids;
    for (const PublishJob::Channel &channel :
         AutoScheduler::targetChannels(AppState{.root = m_root}.loadChannels(), settings))
        ids.append(channel.id);
    return ids;
}

void ReviewStore::askForPass()
{
    if (m_runSoon)
        m_runSoon(passDelaySeconds);
}

Lifecycle ReviewStore::lifecycle(const QString &videoPath) const
{
    return m_ledger.lifecycle(key(videoPath), targetChannels(), now());
}

void ReviewStore::approve(const QString &videoPath)
{
    const QString reel = key(videoPath);
    const QDateTime at = now();
    const auto result = LedgerFile::mutate(m_root, [&](ReelLedger &ledger) { ledger.approve(reel, at); });
    reload();
    // Only an approval the ledger holds asks for a pass and counts.
    if (const std::optional<QString> sentence = refusal(result.outcome)) {
        setMessage(sentence);
        return;
    }
    askForPass();
    if (m_successMoment)
        m_successMoment();
}

void ReviewStore::reject(const QString &videoPath)
{
    const QString reel = key(videoPath);
    const QDateTime at = now();
    const auto result = LedgerFile::mutate(m_root, [&](ReelLedger &ledger) { return ledger.reject(reel, at); });
    if (result.value)
        setMessage(rejectScheduledMessage);
    else if (const std::optional<QString> sentence = refusal(result.outcome))
        setMessage(sentence);
    reload();
}

void ReviewStore::undo(const QString &videoPath)
{
    const QString reel = key(videoPath);
    const auto result = LedgerFile::mutate(m_root, [&](ReelLedger &ledger) { return ledger.undo(reel); });
    if (result.value == ReviewError::alreadyScheduled)
        setMessage(undoScheduledMessage);
    else if (const std::optional<QString> sentence = refusal(result.outcome))
        setMessage(sentence);
    reload();
}

void ReviewStore::retry(const QString &videoPath)
{
    const QString reel = key(videoPath);
    const auto result = LedgerFile::mutate(m_root, [&](ReelLedger &ledger) { ledger.retry(reel); });
    reload();
    if (const std::optional<QString> sentence = refusal(result.outcome)) {
        setMessage(sentence);
        return;
    }
    askForPass();
}

void ReviewStore::applyReplacements(const QString &stem, const QString &workspace)
{
    if (!Recording::isSafeStem(stem))
        return;
    QFile shortlist(workspace + QStringLiteral("/jobs/") + stem + QStringLiteral("/shortlist.json"));
    if (!shortlist.open(QIODevice::ReadOnly))
        return;
    const QMap<QString, QString> links = ShortlistLinks::replaces(shortlist.readAll());
    if (links.isEmpty())
        return;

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
    const QDateTime at = now();
    const auto result = LedgerFile::mutate(m_root, [&](ReelLedger &ledger) {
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
    reload();
    if (result.value && result.outcome.kind == LedgerFile::Outcome::Kind::written)
        askForPass();
}

void ReviewStore::finishRerenders(const QString &stem, const QString &workspace)
{
    const QDateTime at = now();
    const QString prefix = stem + u'/';
    const bool safe = Recording::isSafeStem(stem);
    LedgerFile::mutate(m_root, [&](ReelLedger &ledger) {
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
    reload();
}
