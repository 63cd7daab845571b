#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One process that records from the microphone at the moment of a snapshot.
struct MicUser
{
    // The process's application id; empty when it has none.
    QString bundleID;
    // -1 when the process id cannot be read.
    qint32 pid = -1;
    // Titles of the on-screen windows of the process's family; filled for
    // browser families only, absent when titles cannot be read.
    std::optional<QStringList> windowTitles;

    friend bool operator==(const MicUser &, const MicUser &) = default;
};
