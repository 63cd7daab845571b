#pragma once

#include <QFile>
#include <QtGlobal>

// The bytes this process has read so far through read(2) and its kin (the
// "rchar" of /proc/self/io), so that a test can tell how much of a file the
// code under test took in. Reading /proc/self/io itself adds a few hundred.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}
