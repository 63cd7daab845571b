#pragma once

#include "RenameMigration.h"

// The rename migration's file work on the real file system, with POSIX
// calls so that a move can refuse to replace what is already there.
class DiskFileOps final : public RenameMigration::FileOps
{
public:
    bool exists(const QString &path) const override;
    bool isDirectory(const QString &path) const override;
    std::optional<QStringList> list(const QString &folder) const override;
    std::optional<QDateTime> modificationTime(const QString &path) const override;
    std::optional<QByteArray> readSidecar(const QString &path) const override;
    std::optional<QString> symlinkTarget(const QString &path) const override;

    std::optional<RenameMigration::FileError> writeAtomically(const QString &path, const QByteArray &data) override;
    std::optional<RenameMigration::FileError> createDirectories(const QString &path) override;
    std::optional<RenameMigration::FileError> moveWithoutReplacing(const QString &from, const QString &to) override;
    std::optional<RenameMigration::FileError> renameReplacing(const QString &from, const QString &to) override;
    std::optional<RenameMigration::FileError> createSymlink(const QString &path, const QString &target) override;
    std::optional<RenameMigration::FileError> removeFile(const QString &path) override;
    std::optional<RenameMigration::FileError> removeEmptyDirectory(const QString &path) override;
};
