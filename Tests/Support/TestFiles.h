#pragma once

// Files that tests lay out and read back.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

// Writes `bytes` to `path`, making its folder first, and sets the
// modification time when one is given. A failure fails the test.
inline void writeFile(const QString &path, const QByteArray &bytes = QByteArrayLiteral("bytes"),
                      const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    file.flush(); // before the time is set, or closing would move it again
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The whole file, or nothing when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
