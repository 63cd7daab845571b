#pragma once

#include "RecordingsFolder.h"
#include "RenameMigration.h"

#include <QDir>
#include <QMap>
#include <QSet>

#include <functional>

// An in-memory file system for the migration rules: folders, files with a
// modification time, and symbolic links, with failures injected by path.
class FakeFileOps final : public RenameMigration::FileOps
{
public:
    struct Node
    {
        enum class Type { File, Folder, Link } type = Type::File;
        QByteArray data{};
        QDateTime modified{};
        QString target{}; // of a link
    };

    QMap<QString, Node> nodes;
    QSet<QString> failMove;      // sources whose move fails
    QSet<QString> failSymlinkIn; // folders in which no link can be made
    QSet<QString> failCreate;    // folders that cannot be created
    int writes = 0;
    std::function<void(const QString &folder)> afterList; // runs after every listing

    void folder(const QString &path) { nodes.insert(path, {.type = Node::Type::Folder}); }
    void file(const QString &path, const QByteArray &data = {}, const QDateTime &modified = {})
    {
        nodes.insert(path, {.type = Node::Type::File, .data = data, .modified = modified});
    }
    void link(const QString &path, const QString &target)
    {
        nodes.insert(path, {.type = Node::Type::Link, .target = target});
    }

    bool exists(const QString &path) const override { return resolve(path) != nullptr; }
    bool isDirectory(const QString &path) const override
    {
        const Node *node = resolve(path);
        return node && node->type == Node::Type::Folder;
    }
    std::optional<QStringList> list(const QString &folder) const override
    {
        if (!isDirectory(folder))
            return std::nullopt;
        QStringList names;
        for (const QString &path : nodes.keys()) {
            if (path.startsWith(folder + u'/') && !path.mid(folder.size() + 1).contains(u'/'))
                names.append(path.mid(folder.size() + 1));
        }
        if (afterList)
            afterList(folder);
        return names;
    }
    std::optional<QDateTime> modificationTime(const QString &path) const override
    {
        if (!nodes.contains(path) || !nodes[path].modified.isValid())
            return std::nullopt;
        return nodes[path].modified;
    }
    std::optional<QByteArray> readSidecar(const QString &path) const override
    {
        const Node *node = resolve(path);
        if (!node || node->type != Node::Type::File || node->data.size() > KVSupport::RecordingsFolder::sidecarMaxBytes)
            return std::nullopt;
        return node->data;
    }
    std::optional<QString> symlinkTarget(const QString &path) const override
    {
        if (!nodes.contains(path) || nodes[path].type != Node::Type::Link)
            return std::nullopt;
        return nodes[path].target;
    }

    std::optional<RenameMigration::FileError> writeAtomically(const QString &path, const QByteArray &data) override
    {
        ++writes;
        nodes[path].data = data;
        return std::nullopt;
    }
    std::optional<RenameMigration::FileError> createDirectories(const QString &path) override
    {
        if (failCreate.contains(path))
            return error("Permission denied");
        if (nodes.contains(path) && nodes[path].type != Node::Type::Folder)
            return error("File exists");
        folder(path);
        return std::nullopt;
    }
    std::optional<RenameMigration::FileError> moveWithoutReplacing(const QString &from, const QString &to) override
    {
        if (failMove.contains(from))
            return error("Operation not permitted");
        if (nodes.contains(to))
            return error("File exists");
        return rename(from, to);
    }
    std::optional<RenameMigration::FileError> renameReplacing(const QString &from, const QString &to) override
    {
        nodes.remove(to);
        return rename(from, to);
    }
    std::optional<RenameMigration::FileError> createSymlink(const QString &path, const QString &target) override
    {
        if (failSymlinkIn.contains(QFileInfo(path).path()))
            return error("Read-only file system");
        if (nodes.contains(path))
            return error("File exists");
        link(path, target);
        return std::nullopt;
    }
    std::optional<RenameMigration::FileError> removeFile(const QString &path) override
    {
        if (!nodes.contains(path) || nodes[path].type == Node::Type::Folder)
            return error("No such file");
        nodes.remove(path);
        return std::nullopt;
    }
    std::optional<RenameMigration::FileError> removeEmptyDirectory(const QString &path) override
    {
        if (!isDirectory(path))
            return error("Not a directory");
        if (!list(path)->isEmpty())
            return error("Directory not empty");
        nodes.remove(path);
        return std::nullopt;
    }

private:
    static RenameMigration::FileError error(const char *text) { return {QString::fromLatin1(text)}; }

    const Node *resolve(QString path) const
    {
        for (int depth = 0; depth < 8; ++depth) {
            const auto it = nodes.constFind(path);
            if (it == nodes.cend())
                return nullptr;
            if (it->type != Node::Type::Link)
                return &*it;
            path = QDir::cleanPath(QDir::isAbsolutePath(it->target) ? it->target
                                                                    : QFileInfo(path).path() + u'/' + it->target);
        }
        return nullptr;
    }

    std::optional<RenameMigration::FileError> rename(const QString &from, const QString &to)
    {
        if (!nodes.contains(from))
            return error("No such file");
        const QMap<QString, Node> before = nodes;
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() == from || it.key().startsWith(from + u'/')) {
                nodes.remove(it.key());
                nodes.insert(to + it.key().mid(from.size()), it.value());
            }
        }
        return std::nullopt;
    }
};
