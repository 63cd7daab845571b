#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// What a program folder holds, entry by entry: the list that a release signs
// (kestova-files.json). Paths are relative, "/"-separated, without "." or
// ".." parts; the list and its signature file themselves are never listed.
struct FileList
{
    enum class Type { Folder, File, Link };

    struct Entry
    {
        Type type = Type::File;
        int mode = 0;        // permission bits (folders and files)
        QByteArray sha256{}; // 64 lower-case hexadecimal digits (files)
        qint64 size = 0;     // bytes (files)
        QString target{};    // what a link points at, as written

        bool operator==(const Entry &) const = default;
    };

    QMap<QString, Entry> entries;

    bool operator==(const FileList &) const = default;

    static inline const QString listName = QStringLiteral("kestova-files.json");
    static inline const QString signatureName = QStringLiteral("kestova-files.sig");

    // The list's bytes (compact JSON, keys sorted), which the signature covers.
    QByteArray encode() const;
    // Strict reading: anything unexpected makes the list unreadable.
    static std::optional<FileList> decode(const QByteArray &data);

    // The folder as it is on disk, links not followed. Fails (with the
    // reason) on an entry that is no folder, file or link, on setuid,
    // setgid or sticky bits, and on anything that can't be read.
    static std::variant<FileList, QString> scan(const QString &folder);

    // The first difference in path order as "missing: p", "extra: p" or
    // "changed: p"; nothing when the two are the same.
    static std::optional<QString> difference(const FileList &listed, const FileList &found);

    // A path as the list writes it: relative, no empty, "." or ".." parts.
    static bool isListablePath(const QString &path);
};
