#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class FileSystemAccess;

// Whether a recording may start on a volume with `freeBytes` left, and what
// the user is told.
class DiskSpaceVerdict
{
public:
    enum class Kind {
        ok,     // enough space, nothing to say
        warn,   // recording goes ahead with a warning
        refuse, // no recording starts
    };

    static DiskSpaceVerdict ok(qint64 freeBytes) { return DiskSpaceVerdict(Kind::ok, freeBytes); }
    static DiskSpaceVerdict warn(qint64 freeBytes) { return DiskSpaceVerdict(Kind::warn, freeBytes); }
    static DiskSpaceVerdict refuse(qint64 freeBytes) { return DiskSpaceVerdict(Kind::refuse, freeBytes); }

    Kind kind() const { return m_kind; }
    qint64 freeBytes() const { return m_freeBytes; }
    bool allowsRecording() const { return m_kind != Kind::refuse; }
    // The sentence shown to the user; absent for `ok`. The gigabytes always
    // use a full stop, whatever the locale.
    std::optional<QString> message() const;

    friend bool operator==(const DiskSpaceVerdict &, const DiskSpaceVerdict &) = default;

private:
    DiskSpaceVerdict(Kind kind, qint64 freeBytes) : m_kind(kind), m_freeBytes(freeBytes) {}

    Kind m_kind;
    qint64 m_freeBytes;
};

namespace DiskSpacePolicy {

inline constexpr qint64 warnThresholdBytes = 5'000'000'000;
inline constexpr qint64 refuseThresholdBytes = 1'000'000'000;
// The refusal line is for starting a call. A call under way goes on in a new
// part (after a capture failure, or once a full disk has room again) down
// to this floor: some six minutes of capture, so that a part begun there
// records for minutes rather than failing at once, and room left for the
// desktop, the call program and the conversion of the call's parts. The
// same much is kept free for the call when older work is converted beside
// it.
inline constexpr qint64 continueThresholdBytes = 250'000'000;

DiskSpaceVerdict verdict(qint64 freeBytes);

// Whether a call under way may begin its next part with `freeBytes` left.
constexpr bool allowsContinuing(qint64 freeBytes)
{
    return freeBytes >= continueThresholdBytes;
}

// Free space of the volume holding `path`; absent when it cannot be queried.
std::optional<qint64> freeBytes(const QString &path, const FileSystemAccess &fileSystem);

// The verdict for the volume holding `path`. A failed query (a missing
// folder included) counts as 0 bytes free, so it refuses.
DiskSpaceVerdict verdict(const QString &forVolumeContaining, const FileSystemAccess &fileSystem);

} // namespace DiskSpacePolicy
