#pragma once

#include <QString>

#include <optional>

// The room left on the disk that holds a folder.
struct DiskRoom
{
    QString disk;         // where that disk is mounted
    qint64 available = 0; // bytes the user may still write there
    bool operator==(const DiskRoom &) const = default;

    // Under this much room a disk counts as full: less than the graphics
    // driver's shader cache index (1.3 MB, written through a shared mapping
    // of the file) may need.
    static constexpr qint64 fullBelowBytes = 2 * 1024 * 1024;
    bool full() const { return available < fullBelowBytes; }

    // The disk of `folder`, or of its nearest parent that exists (a cache
    // folder not made yet lands on its parent's disk); none when the system
    // can't tell.
    static std::optional<DiskRoom> of(const QString &folder);
};
