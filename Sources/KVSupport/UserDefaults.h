#pragma once

#include <QJsonValue>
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
class UserDefaults
{
public:
    // Why a write was not made; the file is as it was. `message` is the
    // sentence the user reads where the change was made.
    struct Failure
    {
        QString message;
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

    QStringList keys() const;

    // Undefined when the key is missing or its stored text is not JSON.
    QJsonValue value(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    // Absent unless the value is a list whose every element is a text.
    std::optional<QStringList> stringListValue(const QString &key) const;
    bool isTrue(const QString &key) const { return boolValue(key).value_or(false); }

    // The entry under `key` as the file holds it, JSON or not (a damaged
    // value is copied aside whole with these two: setEntry takes an entry
    // as entry() gives it); invalid when missing.
    QVariant entry(const QString &key) const;
    std::optional<Failure> setEntry(const QString &key, const QVariant &entry);

    // An undefined value removes the key.
    std::optional<Failure> setValue(const QString &key, const QJsonValue &value);
    std::optional<Failure> remove(const QString &key);

private:
    // Reads the file, sets `key` to `entry` (removes it when none) and puts
    // the result in its place, under the lock that writers of the file share.
    std::optional<Failure> write(const QString &key, const std::optional<QVariant> &entry) const;

    QString m_filePath;
};
