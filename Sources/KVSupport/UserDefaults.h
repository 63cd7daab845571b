#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// One program's user defaults: "<config folder>/<application id>/defaults.ini",
// each value kept as its JSON text, so that a flag, a number, a text and a
// list read back as what was written (a one-element list is not a text, the
// text "true" is not the flag). Both programs keep their preferences this way,
// and the content application reads and writes single keys of the recorder's.
// Every call opens the file afresh: writes by another process in between are
// seen, and a write changes its one key only.
//
// A write is whole or nothing: the new file is made beside the old one and
// takes its place only once it is complete, so a full disk leaves the old
// file as it was. A file that exists but can't be read (the system refuses
// it, or its bytes are not text, as every file written here is) is no
// empty one: it reads as no value and is never written over (the write is
// refused); one that reads only in part is set aside whole
// ("defaults.ini.damaged-<time>") before the keys that did read are written
// back with the change. Every failed write is logged.
//
// A write that is refused because the file can't be read, or because its
// folder can't be written, is not tried again while the file, the lock
// beside it and the folder stay as they were (and, for the folder, while it
// still can't be written: a disk mounted read-only may be mounted
// read-write again with nothing of it changed): it is refused at once, and
// logged once for each key. A value refused because the folder can't be
// written is kept in this process and read back until it ends (or a later
// write of the key is made): what the user chooses holds for the session.
// Once the folder can be written, every value kept goes into the file with
// the next write of any key (or `writeKept`), unless the file's value of
// its key changed since it was kept: that later write stands.
class UserDefaults
{
public:
    // Why a write was not made; the file is as it was. `message` is the
    // sentence the user reads where the change was made.
    struct Failure
    {
        QString message;
        // The folder can't be written: the value is kept for this process,
        // and written once the folder can be.
        bool keptForSession = false;
    };

    // Why no change can be saved here now: the folder of the file (or the
    // nearest one there is, while it isn't made) or the lock beside the
    // file can't be written by this process. `error` is the system's code
    // (EACCES, EPERM, EROFS), `reason` its text.
    struct Unwritable
    {
        QString folder;
        int error = 0;
        QString reason;
    };

    explicit UserDefaults(QString filePath);
    static UserDefaults forApplication(const QString &configHome, const QString &applicationId);
    // The application's defaults in the user's config folder (XDG_CONFIG_HOME).
    static UserDefaults standard(const QString &applicationId);

    QString filePath() const { return m_filePath; }
    // Why the file, which is there, can't be read (the system's reason, or
    // that its bytes are not text); absent when it reads or there is none. A
    // program then goes on with its defaults and tells the user
    // (DamagedFile::unreadableSentence), as no write can be kept.
    std::optional<QString> unreadable() const;
    std::optional<Unwritable> unwritable() const;

    QStringList keys() const;

    // Undefined when the key is missing or its stored text is not JSON.
    QJsonValue value(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // Absent unless the value is a list whose every element is a text.
    std::optional<QStringList> stringListValue(const QString &key) const;
    bool isTrue(const QString &key) const { return boolValue(key).value_or(false); }
    // A switch of automatic work that is on until the user turns it off: on
    // unless the key holds false. While the file can't be read the user's
    // choice is not known, and it counts as off.
    bool isOnUnlessTurnedOff(const QString &key) const { return !unreadable() && boolValue(key).value_or(true); }

    // The entry under `key` as the file holds it, JSON or not (a damaged
    // value is copied aside whole with these two: setEntry takes an entry
    // as entry() gives it); invalid when missing.
    QVariant entry(const QString &key) const;
    std::optional<Failure> setEntry(const QString &key, const QVariant &entry);

    // An undefined value removes the key.
    std::optional<Failure> setValue(const QString &key, const QJsonValue &value);
    std::optional<Failure> remove(const QString &key);

    // Writes the values this process keeps for the session, when there are
    // any: why not when they can't be written yet (they stay kept).
    std::optional<Failure> writeKept() const;
    // The same for every preferences file this process keeps values for:
    // at quit, so that a folder given back during the session loses nothing.
    static void writeAllKept();

private:
    // One key's new entry (none: removed); with `onlyOver`, made only while
    // the file holds that under the key (invalid: nothing).
    struct Change
    {
        QString key;
        std::optional<QVariant> entry;
        std::optional<QVariant> onlyOver;
    };
    // A write as the callers see it, of `change` and of the values kept for
    // the session (none: those only): refused at once while an earlier
    // refusal stands, else attempted; a value refused for a folder that
    // can't be written is kept for the session.
    std::optional<Failure> write(const QString &key, const std::optional<QVariant> &entry) const;
    std::optional<Failure> write(const std::optional<Change> &change) const;
    // Reads the file, makes the changes in order and puts the result in its
    // place, under the lock that writers of the file share. Why not, with
    // the reason for the log, when it can't.
    struct Refused
    {
        QString message;
        QString why;
    };
    std::optional<Refused> attempt(const QList<Change> &changes) const;
    // The value this process keeps for `key` (none inside: kept removed);
    // nothing when the file's own value stands.
    std::optional<std::optional<QVariant>> kept(const QString &key) const;
    QString absolutePath() const;

    QString m_filePath;
};
