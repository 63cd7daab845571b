#include "Publishing/PublishQueue.h"

#include "DamagedFile.h"
#include "Graphemes.h"
#include "InternetDate.h"
#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/LedgerFile.h"
#include "Ledger/SchedulerLog.h"
#include "Publishing/PublishJob.h"
#include "Publishing/Publisher.h"
#include "Recording.h"
#include "ReelLedger.h"
#include "Scheduler.h"
#include "State/AppConfig.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "State/WorkspaceSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Status = PublishResult::ChannelResult::Status;

namespace {

// One run at a time in this process.
std::atomic<bool> busy{false};

const QString temporaryTag = u"temporary"_s;

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

// A job file as it was opened: who it is, and its bytes or why it is
// refused before it is read.
struct JobFile
{
    std::optional<Identity> identity;
    int fd = -1;
    bool tooBigOrNotAFile = false;

    JobFile() = default;
    JobFile(const JobFile &) = delete;
    JobFile &operator=(const JobFile &) = delete;
    ~JobFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens without following a link and without blocking on a FIFO or device;
// anything but a regular file of at most 64 KiB is refused unread.
void openJob(const QString &path, JobFile &file)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::lstat(name.constData(), &status) == 0) {
        file.identity = Identity{status.st_dev, status.st_ino};
        if (S_ISLNK(status.st_mode)) {
            file.tooBigOrNotAFile = true;
            return;
        }
    }
    file.fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        file.tooBigOrNotAFile = errno == ELOOP;
        return;
    }
    if (::fstat(file.fd, &status) != 0)
        return;
    file.identity = Identity{status.st_dev, status.st_ino};
    if (!S_ISREG(status.st_mode) || status.st_size > PublishQueue::maximumJobBytes)
        file.tooBigOrNotAFile = true;
}

// At most one byte past the limit, so a file that grew after its check is
// still told apart.
std::optional<QByteArray> readJob(int fd)
{
    QByteArray data;
    if (fd < 0)
        return data;
    char buffer[16384];
    while (data.size() <= PublishQueue::maximumJobBytes) {
        const qsizetype want = std::min<qsizetype>(sizeof buffer, PublishQueue::maximumJobBytes + 1 - data.size());
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        data.append(buffer, got);
    }
    if (data.size() > PublishQueue::maximumJobBytes)
        return std::nullopt;
    return data;
}

// Removes the entry only while it is still the file that was read.
void removeJob(const QString &path, const std::optional<Identity> &identity)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    if (!identity || ::lstat(name.constData(), &status) != 0 || Identity{status.st_dev, status.st_ino} != *identity)
        return;
    ::unlink(name.constData());
}

std::optional<QString> zoneName(const QJsonObject &settings)
{
    const QJsonValue value = settings.value(u"timezone");
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The entry's content modification time; the distant past when unknown.
qint64 modifiedNanoseconds(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::numeric_limits<qint64>::min();
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// The result file name of every job file: its safe id, made unique within
// the run ("-2", "-3"…) and, for a name that had to be changed, also
// against the results already in done/, so no job's report replaces
// another's. Names that are already safe keep their own id.
QHash<QString, QString> resultIDs(const QStringList &files, const QString &done)
{
    QHash<QString, QString> ids;
    QSet<QString> taken;
    QStringList changed;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName().chopped(5);
        const QString id = PublishQueue::safeID(name);
        if (id == name && !taken.contains(id)) {
            ids.insert(file, id);
            taken.insert(id);
        } else {
            changed.append(file);
        }
    }
    for (const QString &file : changed) {
        const QString base = PublishQueue::safeID(QFileInfo(file).fileName().chopped(5));
        QString id = base;
        for (int n = 2; taken.contains(id) || QFileInfo::exists(done + u'/' + id + u".json"_s); ++n)
            id = base + u'-' + QString::number(n);
        ids.insert(file, id);
        taken.insert(id);
    }
    return ids;
}

QStringList jobFiles(const QString &queue)
{
    QStringList files;
    const QStringList names =
        QDir(queue).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (name.endsWith(u".json"_s) && name.size() > 5)
            files.append(queue + u'/' + name);
    }
    QList<std::pair<qint64, QString>> dated;
    for (const QString &file : files)
        dated.append({modifiedNanoseconds(file), file});
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    files.clear();
    for (const auto &[date, file] : dated)
        files.append(file);
    return files;
}

class Run
{
public:
    Run(PublisherTransport &transport, const PublishQueue::Places &places) : m_transport(transport), m_places(places) {}

    QStringList all()
    {
        // The time zone and the networks' posting times come from
        // settings.json: jobs wait while it can't be read.
        if (WorkspaceSettings::read(m_places.workspace).unreadable)
            return {unreadableSettings()};
        const QString queue = m_places.workspace + u"/publish-queue"_s;
        QDir().mkpath(queue + u"/done"_s);
        // Copies of the videos go there: a link would send them, and the
        // emptying, elsewhere.
        if (const auto refused = AppState::emptyFolder(tmpDir()))
            return {u"Publish: nothing posted — %1"_s.arg(refused->message)};
        const QStringList files = jobFiles(queue);
        const QHash<QString, QString> ids = resultIDs(files, queue + u"/done"_s);
        QStringList lines;
        for (const QString &file : files)
            lines.append(one(file, ids.value(file)));
        return lines;
    }

private:
    QString tmpDir() const { return m_places.state + u"/tmp"_s; }

    QString unreadableSettings() const
    {
        const QString sentence = KVSupport::DamagedFile::unreadableSentence(u"settings.json"_s);
        SchedulerLog::append(u"[app] publish: "_s + sentence, m_places.state, m_places.now());
        return sentence;
    }

    QString one(const QString &path, const QString &id)
    {
        const WorkspaceSettings read = WorkspaceSettings::read(m_places.workspace);
        if (read.unreadable)
            return u"Publish %1: nothing posted — %2"_s.arg(id, unreadableSettings());
        const QJsonObject &settings = read.settings;
        const double lead =
            m_places.temporaryHosting ? Scheduler::temporaryMaxLeadHours : Scheduler::permanentMaxLeadHours;
        JobFile file;
        openJob(path, file);
        if (file.tooBigOrNotAFile)
            return finish(path, file, refused(id, InvalidJobReason::notJSONObject), settings);
        const std::variant<Scheduler, Scheduler::Failure> made = Scheduler::make(zoneName(settings), lead);
        if (!std::holds_alternative<Scheduler>(made))
            return finish(path, file, refused(id, InvalidJobReason::badSettings), settings);
        const Scheduler &scheduler = std::get<Scheduler>(made);
        const std::optional<QByteArray> data = readJob(file.fd);
        if (!data)
            return finish(path, file, refused(id, InvalidJobReason::notJSONObject), settings);

        const QDateTime now = m_places.now();
        const PublishJob::Validated validated =
            PublishJob::validate(*data, m_places.workspace, m_places.workspace + u"/output"_s,
                                 AppState{m_places.state}.loadChannels(), tmpDir(), scheduler, now);
        if (const auto *reason = std::get_if<InvalidJobReason>(&validated))
            return finish(path, file, refused(id, *reason), settings);
        const PublishJob &job = std::get<PublishJob>(validated);

        const std::optional<QString> key = PublishQueue::ledgerKey(*data, m_places.workspace);
        if (!job.when && !job.draft && key && AutoScheduleSettings::load(m_places.state).enabled)
            return handOver(path, file, id, job, *key, *data, settings);

        Publisher publisher(
            m_transport, m_places.state + u"/schedule.json"_s, settings, scheduler, m_places.now,
            [this](const QString &line) { SchedulerLog::append(line, m_places.state, m_places.now()); });
        PublishResult result = publisher.run(id, job);
        job.discard();
        std::optional<QString> keep;
        if (key && !job.draft)
            keep = record(result, *key, job.channels);
        if (m_places.temporaryHosting)
            result.hosting = temporaryTag;
        return finish(path, file, result, settings, keep);
    }

    // The reel goes to the automatic scheduler: approved in the ledger, with
    // the job's channels when it names any.
    QString handOver(const QString &path, const JobFile &file, const QString &id, const PublishJob &job,
                     const QString &key, const QByteArray &data, const QJsonObject &settings)
    {
        const bool namesChannels = QJsonDocument::fromJson(data).object().contains(u"channels");
        QStringList ids;
        for (const PublishJob::Channel &channel : job.channels)
            ids.append(channel.id);
        const QDateTime now = m_places.now();
        const auto change = LedgerFile::mutate(m_places.state, [&](ReelLedger &ledger) {
            ledger.approve(key, now);
            if (namesChannels) {
                ReelEntry entry = ledger.entry(key);
                entry.channels = ids;
                ledger.reels.insert(key, entry);
            }
        });
        job.discard();
        using Kind = LedgerFile::Outcome::Kind;
        if (change.outcome.kind != Kind::written && change.outcome.kind != Kind::unchanged) {
            // Not approved: the job stays in the queue for a later run.
            return u"Publish %1: nothing posted — %2"_s.arg(id, change.outcome.sentence);
        }
        PublishResult result{.id = id};
        for (const PublishJob::Channel &channel : job.channels) {
            result.channels.append({.service = channel.service,
                                    .name = channel.name,
                                    .status = Status::approved,
                                    .channelID = channel.id});
        }
        if (m_places.temporaryHosting)
            result.hosting = temporaryTag;
        if (const std::function<void(double)> ask = m_places.askForPass) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [ask] { ask(PublishQueue::passDelaySeconds); }, Qt::QueuedConnection);
        }
        return finish(path, file, result, settings);
    }

    // Scheduled and skipped channels with a due date become verified posts
    // of the reel, under the job channel's id. When the ledger refuses the
    // change, why: the job then stays for a later run, which finds its posts
    // in schedule.json and records them without posting again.
    std::optional<QString> record(const PublishResult &result, const QString &key,
                                  const QList<PublishJob::Channel> &channels)
    {
        QList<PublishResult::ChannelResult> kept;
        for (const auto &channel : result.channels) {
            if (channel.status == Status::scheduled || channel.status == Status::skipped)
                kept.append(channel);
        }
        if (kept.isEmpty())
            return std::nullopt;
        const QDateTime now = m_places.now();
        const auto change = LedgerFile::mutate(m_places.state, [&](ReelLedger &ledger) {
            ledger.approve(key, now);
            ReelEntry entry = ledger.entry(key);
            for (const auto &channel : kept) {
                const bool known = std::any_of(channels.cbegin(), channels.cend(),
                                               [&](const PublishJob::Channel &c) { return c.id == channel.channelID; });
                const std::optional<QDateTime> due =
                    channel.dueAt ? KVSupport::InternetDate::parse(*channel.dueAt) : std::nullopt;
                if (!known || !due)
                    continue;
                entry.posts.insert(channel.channelID, ChannelPost{.postId = channel.postId,
                                                                  .dueAt = due->toUTC(),
                                                                  .status = ChannelPost::Status::scheduled,
                                                                  .verified = true,
                                                                  .createdAt = now});
            }
            ledger.reels.insert(key, entry);
        });
        using Kind = LedgerFile::Outcome::Kind;
        if (change.outcome.kind == Kind::written || change.outcome.kind == Kind::unchanged)
            return std::nullopt;
        return u"not recorded in the review ledger (%1)"_s.arg(change.outcome.sentence);
    }

    PublishResult refused(const QString &id, InvalidJobReason reason) const
    {
        PublishResult result = PublishResult::refused(id, reason);
        if (m_places.temporaryHosting)
            result.hosting = temporaryTag;
        return result;
    }

    // Writes the job's report and removes the job file, unless `keep` says
    // why the job must run again, or the report can't be written: a job
    // whose outcome nobody could read is never dropped.
    QString finish(const QString &path, const JobFile &file, const PublishResult &result, const QJsonObject &settings,
                   std::optional<QString> keep = std::nullopt)
    {
        if (const auto error = AppState::writePrivate(result.encoded(), m_places.workspace + u"/publish-queue/done/"_s +
                                                                            result.id + u".json"_s))
            keep = u"its report couldn't be written (%1)"_s.arg(error->message);
        if (!keep)
            removeJob(path, file.identity);
        const auto made = Scheduler::make(zoneName(settings), Scheduler::permanentMaxLeadHours);
        const QTimeZone zone = std::holds_alternative<Scheduler>(made) ? std::get<Scheduler>(made).timeZone()
                                                                       : QTimeZone::systemTimeZone();
        QString line = PublishQueue::summary(result, zone);
        if (keep) {
            line += u" — "_s + *keep + u"; the job stays in the queue."_s;
            SchedulerLog::append(u"[app] publish: job %1 kept: %2"_s.arg(result.id, *keep), m_places.state,
                                 m_places.now());
        }
        return line;
    }

    PublisherTransport &m_transport;
    const PublishQueue::Places &m_places;
};

} // namespace

PublishQueue::Places PublishQueue::livePlaces()
{
    return {.workspace = Workspace::root(),
            .state = AppState::shared().root,
            .temporaryHosting = AppConfig::shared().usesTemporaryHosting()};
}

QStringList PublishQueue::process(PublisherTransport &transport, const Places &places)
{
    bool idle = false;
    if (!busy.compare_exchange_strong(idle, true))
        return {};
    QStringList lines;
    {
        const FileLock lock = FileLock::acquireScheduler(places.state, places.lockTimeoutSeconds, places.lockStep);
        if (lock)
            lines = Run(transport, places).all();
    }
    busy = false;
    return lines;
}

QString PublishQueue::safeID(const QString &name)
{
    static const QString allowed = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_."_s;
    const QString head = KVSupport::Graphemes::left(name, 80);
    QString id;
    // Walk by user-perceived characters: each becomes one character of the id.
    qsizetype used = 0;
    for (qsizetype n = 1; used < head.size(); ++n) {
        const QString upTo = KVSupport::Graphemes::left(head, n);
        const QString character = upTo.mid(used);
        used = upTo.size();
        id += character.size() == 1 && allowed.contains(character[0]) ? character : u"_"_s;
    }
    return id.isEmpty() ? u"job"_s : id;
}

std::optional<QString> PublishQueue::ledgerKey(const QByteArray &job, const QString &workspace)
{
    const QJsonDocument document = QJsonDocument::fromJson(job);
    const QJsonValue video = document.object().value(u"video");
    if (!document.isObject() || !video.isString())
        return std::nullopt;
    QString rest = video.toString();
    const QString base = workspace + u"/output/"_s;
    if (rest.startsWith(base))
        rest = rest.mid(base.size());
    else if (rest.startsWith(u"output/"_s))
        rest = rest.mid(7);
    else
        return std::nullopt;
    // Exactly "<stem>/<file>": no empty piece, no climbing, a stem of the
    // library's own form.
    const QStringList pieces = rest.split(u'/');
    if (pieces.size() != 2 || pieces[1].isEmpty() || pieces[1] == u"." || pieces[1] == u".." ||
        !Recording::isSafeStem(pieces[0]))
        return std::nullopt;
    return ReelLedger::key(pieces[0], pieces[1]);
}

QString PublishQueue::message(PublishErrorCode code, std::optional<InvalidJobReason> reason)
{
    if (reason == InvalidJobReason::whenBeyondTemporaryHosting || reason == InvalidJobReason::noFreeSlotTemporary)
        return u"Temporary hosting keeps videos for 3 days — schedule within 60 hours or set up permanent hosting."_s;
    switch (code) {
    case PublishErrorCode::uploadFailed:
        return u"the video upload failed."_s;
    case PublishErrorCode::bufferRejected:
        return u"Buffer refused the post."_s;
    case PublishErrorCode::notConnected:
        return u"Buffer isn't connected (Settings → Buffer)."_s;
    case PublishErrorCode::hostingNotSetUp:
        return u"video hosting isn't set up yet; post the file from output/ manually."_s;
    case PublishErrorCode::invalidJob:
        return u"the job file was rejected."_s;
    case PublishErrorCode::network:
        return u"couldn't reach the internet."_s;
    }
    return {};
}

QString PublishQueue::summary(const PublishResult &result, const QTimeZone &timeZone)
{
    const QString tag = result.hosting == temporaryTag ? u" [hosting: temporary]"_s : QString();
    if (result.errorCode) {
        QString line = u"Publish %1: nothing posted — %2"_s.arg(result.id, message(*result.errorCode, result.reason));
        if (result.reason)
            line += u" ("_s + rawValue(*result.reason) + u')';
        return line + tag;
    }
    const bool allApproved = !result.channels.isEmpty() &&
                             std::all_of(result.channels.cbegin(), result.channels.cend(),
                                         [](const auto &channel) { return channel.status == Status::approved; });
    if (allApproved)
        return u"Publish %1: approved — it goes to Buffer as a draft; schedule it with Schedule drafts (see Schedule)."_s
            .arg(result.id);
    QStringList parts;
    for (const auto &channel : result.channels) {
        QString part = channel.name + u" ["_s + channel.service + u']';
        const std::optional<QDateTime> due =
            channel.dueAt ? KVSupport::InternetDate::parse(*channel.dueAt, KVSupport::InternetDate::Fraction::Accepted)
                          : std::nullopt;
        if (due)
            part += u' ' + QLocale().toString(due->toTimeZone(timeZone), u"ddd d MMM HH:mm"_s);
        part += u' ' + rawValue(channel.status);
        if (channel.errorCode)
            part += u" ("_s + rawValue(*channel.errorCode) + u')';
        parts.append(part);
    }
    const bool mayExist = std::any_of(result.channels.cbegin(), result.channels.cend(),
                                      [](const auto &channel) { return channel.mayExist; });
    return u"Publish %1: %2"_s.arg(result.id, parts.isEmpty() ? u"nothing to post."_s : parts.join(u"; "_s)) +
           (mayExist ? u" — "_s + mayExistSentence : QString()) + tag;
}
