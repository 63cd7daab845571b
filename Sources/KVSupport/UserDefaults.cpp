#include "UserDefaults.h"

#include "DamagedFile.h"
#include "Descriptor.h"
#include "NoReplaceFile.h"
#include "SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcDefaults, "kestova.defaults")

namespace {

using KVSupport::Descriptor;

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a file holds: its bytes, none when there is no file, or the error
// that stopped the reading of one that is there.
struct Contents
{
    std::optional<QByteArray> bytes;
    int error = 0;
};

Contents readWhole(const QByteArray &path)
{
    const Descriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT ? Contents{} : Contents{.bytes = std::nullopt, .error = errno};
    QByteArray bytes;
    char block[16384];
    for (;;) {
        const ssize_t count = ::read(file.get(), block, sizeof block);
        if (count == 0)
            return Contents{.bytes = bytes, .error = 0};
        if (count > 0)
            bytes.append(block, count);
        else if (errno != EINTR)
            return Contents{.bytes = std::nullopt, .error = errno};
    }
}

// Why a file that is there can't be taken as preferences: the system's
// reason, or that its bytes are not text. Every file written here is UTF-8
// text without NUL; other bytes hold no preferences (read as settings they
// give keys of junk).
std::optional<QString> unreadableReason(const Contents &contents)
{
    if (contents.error != 0)
        return systemText(contents.error);
    if (contents.bytes && (!contents.bytes->isValidUtf8() || contents.bytes->contains('\0')))
        return QStringLiteral("its bytes are not text");
    return std::nullopt;
}

// What QSettings read of a file: every key with its entry, and whether
// the whole file read.
struct Entries
{
    QMap<QString, QVariant> values;
    bool complete = true;
};

qint64 milliseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// QSettings keeps what it read of a file for as long as the file's size and
// modification time (to the millisecond) stay the same; a new file of the
// old one's size written within the same millisecond would go unseen by the
// readers of this process. The new file's time is moved past the old one's.
void stampAfter(const QByteArray &path, const struct stat &before)
{
    struct stat after
    {
    };
    if (::stat(path.constData(), &after) != 0 || milliseconds(after.st_mtim) > milliseconds(before.st_mtim))
        return;
    const qint64 next = milliseconds(before.st_mtim) + 1;
    const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                               {.tv_sec = time_t(next / 1000), .tv_nsec = long(next % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

// A change of the file can't be saved: the system refuses it (mode or
// owner) or the disk is mounted read-only.
bool refusesChanges(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

QString lockPathOf(const QFileInfo &file)
{
    return file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(".lock");
}

// `folder`, or while it isn't made the nearest folder above it that is.
QString nearestFolder(QString folder)
{
    struct stat status
    {
    };
    while (::stat(QFile::encodeName(folder).constData(), &status) != 0 && errno == ENOENT) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    return folder;
}

// What the system says of a path, enough to tell that it changed: a new
// file, other bytes, another owner or mode (which changes its ctime).
struct Seen
{
    int error = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint32 mode = 0;
    quint32 owner = 0;
    quint32 group = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Seen &) const = default;
};

Seen seen(const QString &path, bool followLink)
{
    struct stat status
    {
    };
    const QByteArray name = QFile::encodeName(path);
    if ((followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
        return Seen{.error = errno};
    const auto ns = [](const timespec &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return Seen{.error = 0,
                .device = status.st_dev,
                .inode = status.st_ino,
                .mode = status.st_mode,
                .owner = status.st_uid,
                .group = status.st_gid,
                .size = status.st_size,
                .modifiedNs = ns(status.st_mtim),
                .changedNs = ns(status.st_ctim)};
}

// The file (the link and what it leads to), the lock beside it and its
// folder as a refused write found them: while they stay so, a write is
// refused again.
struct Standing
{
    QString folder;
    std::array<Seen, 4> seen;
    bool operator==(const Standing &) const = default;
};

Standing standingOf(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = nearestFolder(file.absolutePath());
    return Standing{.folder = folder,
                    .seen = {seen(path, false), seen(path, true), seen(lockPathOf(file), false), seen(folder, true)}};
}

// A refusal that stands, for one file.
struct Refusal
{
    Standing standing;
    UserDefaults::Failure failure;
    QString why;          // for the log
    QSet<QString> logged; // the keys whose refusal is logged
};

// A value kept for the session: the entry (none for a removed key), and
// what the file held under its key then (invalid for nothing), by which a
// later write of the key, by this process or another, is told.
struct Kept
{
    std::optional<QVariant> entry;
    QVariant over;
    bool operator==(const Kept &) const = default;
};

// What this process knows of its preferences files beyond what they hold,
// by the file's absolute path; any thread.
struct Session
{
    QMutex mutex;
    QHash<QString, Refusal> refusals;
    // The values kept for the session, by key.
    QHash<QString, QHash<QString, Kept>> kept;
};

Session &session()
{
    static Session state;
    return state;
}

void logRefusal(const QString &key, const QString &path, const QString &why)
{
    qCWarning(lcDefaults).noquote() << QStringLiteral("Couldn't save %1 in %2: %3").arg(key, path, why);
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {}

UserDefaults UserDefaults::forApplication(const QString &configHome, const QString &applicationId)
{
    return UserDefaults(configHome + u'/' + applicationId + QStringLiteral("/defaults.ini"));
}

UserDefaults UserDefaults::standard(const QString &applicationId)
{
    return forApplication(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), applicationId);
}

std::optional<QString> UserDefaults::unreadable() const
{
    return unreadableReason(readWhole(QFile::encodeName(m_filePath)));
}

std::optional<UserDefaults::Unwritable> UserDefaults::unwritable() const
{
    const QFileInfo file(m_filePath);
    const auto refusal = [](const QString &path, int mode) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
    };
    const QString folder = nearestFolder(file.absolutePath());
    int error = refusal(folder, W_OK | X_OK);
    // Every write opens the lock for reading and writing (a missing one is made).
    if (!refusesChanges(error) && folder == file.absolutePath())
        error = refusal(lockPathOf(file), R_OK | W_OK);
    if (!refusesChanges(error))
        return std::nullopt;
    return Unwritable{.folder = folder, .error = error, .reason = systemText(error)};
}

QString UserDefaults::absolutePath() const
{
    return QFileInfo(m_filePath).absoluteFilePath();
}

std::optional<std::optional<QVariant>> UserDefaults::kept(const QString &key) const
{
    Session &state = session();
    const QMutexLocker lock(&state.mutex);
    const auto file = state.kept.constFind(absolutePath());
    if (file == state.kept.cend())
        return std::nullopt;
    const auto value = file->constFind(key);
    if (value == file->cend())
        return std::nullopt;
    return value->entry;
}

QStringList UserDefaults::keys() const
{
    QStringList all = unreadable() ? QStringList() : QSettings(m_filePath, QSettings::IniFormat).allKeys();
    Session &state = session();
    const QMutexLocker lock(&state.mutex);
    const auto file = state.kept.constFind(absolutePath());
    if (file == state.kept.cend())
        return all;
    for (auto it = file->cbegin(); it != file->cend(); ++it) {
        if (!it->entry)
            all.removeAll(it.key());
        else if (!all.contains(it.key()))
            all.append(it.key());
    }
    return all;
}

QJsonValue UserDefaults::value(const QString &key) const
{
    const QVariant stored = entry(key);
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return QJsonValue(QJsonValue::Undefined);
    // A scalar is not a JSON document by itself: read it as a list's element.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + stored.toString().toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isBool())
        return std::nullopt;
    return stored.toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : stored.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

QVariant UserDefaults::entry(const QString &key) const
{
    if (const std::optional<std::optional<QVariant>> held = kept(key))
        return held->value_or(QVariant());
    if (unreadable())
        return {};
    return QSettings(m_filePath, QSettings::IniFormat).value(key);
}

std::optional<UserDefaults::Failure> UserDefaults::setEntry(const QString &key, const QVariant &entry)
{
    return write(key, entry);
}

std::optional<UserDefaults::Failure> UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        return remove(key);
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // the element without the list's brackets
    const QString stored = QString::fromUtf8(text);
    // The same value is not written again: the file would be rewritten
    // (and flushed to disk) for nothing, as at every start. One kept for
    // the session only is.
    if (entry(key) == stored && !kept(key))
        return std::nullopt;
    return write(key, stored);
}

std::optional<UserDefaults::Failure> UserDefaults::remove(const QString &key)
{
    // Nothing to remove: unless the file can't be read, which keeps it, or
    // the removal is kept for the session only.
    if (!entry(key).isValid() && !unreadable() && !kept(key))
        return std::nullopt;
    return write(key, std::nullopt);
}

std::optional<UserDefaults::Failure> UserDefaults::writeKept() const
{
    return write(std::nullopt);
}

void UserDefaults::writeAllKept()
{
    QStringList files;
    {
        Session &state = session();
        const QMutexLocker lock(&state.mutex);
        files = state.kept.keys();
    }
    for (const QString &file : std::as_const(files))
        UserDefaults(file).writeKept();
}

std::optional<UserDefaults::Failure> UserDefaults::write(const QString &key, const std::optional<QVariant> &entry) const
{
    return write(Change{.key = key, .entry = entry, .onlyOver = std::nullopt});
}

std::optional<UserDefaults::Failure> UserDefaults::write(const std::optional<Change> &change) const
{
    const QString path = absolutePath();
    Session &state = session();
    // Under the session's lock.
    const auto refused = [&](Refusal &refusal) {
        if (!change)
            return std::optional<Failure>(refusal.failure);
        if (refusal.failure.keptForSession) {
            const QVariant over =
                unreadable() ? QVariant() : QSettings(m_filePath, QSettings::IniFormat).value(change->key);
            state.kept[path].insert(change->key, Kept{.entry = change->entry, .over = over});
        }
        if (!refusal.logged.contains(change->key)) {
            refusal.logged.insert(change->key);
            logRefusal(change->key, m_filePath, refusal.why);
        }
        return std::optional<Failure>(refusal.failure);
    };
    QHash<QString, Kept> held;
    const auto changes = [&] {
        QList<Change> all;
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            all.append(Change{.key = it.key(), .entry = it->entry, .onlyOver = it->over});
        if (change)
            all.append(*change);
        return all;
    };
    {
        const QMutexLocker lock(&state.mutex);
        held = state.kept.value(path);
        if (!change && held.isEmpty())
            return std::nullopt;
        const auto standing = state.refusals.find(path);
        if (standing != state.refusals.end()) {
            // A folder that can be written again without a change to it
            // (a disk mounted read-only, then read-write) ends the refusal
            // that it could not be.
            if (standing->standing == standingOf(path) &&
                !(standing->failure.keptForSession && !unwritable().has_value()))
                return refused(*standing);
            state.refusals.erase(standing);
        }
    }

    const std::optional<Refused> outcome = attempt(changes());
    const QMutexLocker lock(&state.mutex);
    if (!outcome) {
        // What was kept is in the file now, or gave way to a later write
        // there; a value kept again meanwhile stays kept.
        const auto file = state.kept.find(path);
        if (file != state.kept.end()) {
            for (auto it = held.cbegin(); it != held.cend(); ++it) {
                if (file->value(it.key()) == it.value())
                    file->remove(it.key());
            }
            if (change)
                file->remove(change->key);
            if (file->isEmpty())
                state.kept.erase(file);
        }
        if (!held.isEmpty())
            qCInfo(lcDefaults).noquote()
                << QStringLiteral("Saved the settings kept for the session in %1").arg(m_filePath);
        return std::nullopt;
    }
    Refusal refusal{.standing = standingOf(path),
                    .failure = Failure{.message = outcome->message, .keptForSession = false},
                    .why = outcome->why,
                    .logged = {}};
    const bool unreadableNow = unreadable().has_value();
    refusal.failure.keptForSession = !unreadableNow && unwritable().has_value();
    if (!unreadableNow && !refusal.failure.keptForSession) {
        // No room, say: tried again at the next write.
        logRefusal(change ? change->key : QStringLiteral("the settings kept for the session"), m_filePath,
                   outcome->why);
        return refusal.failure;
    }
    return refused(state.refusals[path] = refusal);
}

std::optional<UserDefaults::Refused> UserDefaults::attempt(const QList<Change> &changes) const
{
    const auto failed = [](const QString &sentence, const QString &why) {
        return std::optional<Refused>(Refused{.message = sentence, .why = why});
    };
    const auto notSaved = [&](const QString &reason) {
        return failed(QStringLiteral("Couldn't save the setting: %1.").arg(reason), reason);
    };
    const QFileInfo file(m_filePath);
    const QByteArray path = QFile::encodeName(file.absoluteFilePath());
    if (!QDir().mkpath(file.absolutePath()))
        return notSaved(QStringLiteral("the folder %1 can't be made").arg(file.absolutePath()));

    // The two programs write single keys of one file: each holds the lock
    // from its read to its replacement, so neither loses the other's change.
    const Descriptor lock(::open(QFile::encodeName(lockPathOf(file)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return notSaved(systemText(errno));
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return notSaved(systemText(errno));
    }

    // A file that is there but can't be read is no empty one: it is kept.
    const Contents current = readWhole(path);
    if (const std::optional<QString> why = unreadableReason(current))
        return failed(KVSupport::DamagedFile::unreadableSentence(m_filePath), *why);

    // QSettings reads and makes the text in a scratch folder, each file
    // under a name of its own (it keeps what it read of a file by name).
    // Its save is never trusted with the real file: when the disk is full
    // it can put a cut file in place of the whole one and report success.
    const QTemporaryDir scratch;
    const QString tooFull = QStringLiteral("the temporary folder %1 is full or can't be written").arg(QDir::tempPath());
    if (!scratch.isValid())
        return notSaved(tooFull);
    const auto parsed = [&](const QString &name, const QByteArray &bytes) -> std::optional<Entries> {
        const QString copy = scratch.filePath(name);
        QFile copied(copy);
        if (!copied.open(QIODevice::WriteOnly) || copied.write(bytes) != bytes.size() || !copied.flush())
            return std::nullopt;
        copied.close();
        QSettings settings(copy, QSettings::IniFormat);
        Entries entries{.values = {}, .complete = true};
        for (const QString &stored : settings.allKeys()) // every section parsed
            entries.values.insert(stored, settings.value(stored));
        if (settings.status() == QSettings::AccessError)
            return std::nullopt;
        entries.complete = settings.status() == QSettings::NoError;
        return entries;
    };
    const std::optional<Entries> before = parsed(QStringLiteral("read.ini"), current.bytes.value_or(QByteArray()));
    if (!before)
        return notSaved(tooFull);
    // A file that reads only in part goes on with the keys that did read.
    QMap<QString, QVariant> after = before->values;
    for (const Change &change : changes) {
        if (change.onlyOver && before->values.value(change.key) != *change.onlyOver)
            continue;
        if (change.entry)
            after.insert(change.key, *change.entry);
        else
            after.remove(change.key);
    }
    if (after == before->values && before->complete)
        return std::nullopt;

    QByteArray bytes;
    {
        const QString made = scratch.filePath(QStringLiteral("made.ini"));
        QSettings settings(made, QSettings::IniFormat);
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        // No entry left: QSettings makes no file, and the text is empty.
        QFile written(made);
        if (settings.status() != QSettings::NoError || (!written.open(QIODevice::ReadOnly) && !after.isEmpty()))
            return notSaved(tooFull);
        bytes = written.isOpen() ? written.readAll() : QByteArray();
    }
    // The text made must read back as every entry, or it was cut.
    const std::optional<Entries> check = parsed(QStringLiteral("check.ini"), bytes);
    if (!check || !check->complete || check->values != after)
        return notSaved(tooFull);

    struct stat old
    {
    };
    const bool existed = ::stat(path.constData(), &old) == 0;
    std::optional<QString> setAside;
    if (!before->complete) {
        const KVSupport::DamagedFile::SetAside moved =
            KVSupport::DamagedFile::setAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (moved.error)
            return failed(KVSupport::DamagedFile::unreadableSentence(m_filePath), moved.error->message);
        setAside = moved.path;
    }
    if (const std::optional<KVSupport::SaveFile::Failure> failure = KVSupport::SaveFile::write(m_filePath, bytes)) {
        // The damaged file goes back in its place: what read of it still does.
        if (setAside)
            KVSupport::PrivateFile::renameNoReplace(QFile::encodeName(*setAside), path);
        return notSaved(failure->message);
    }
    if (existed)
        stampAfter(path, old);
    return std::nullopt;
}
