#pragma once

#include <QString>

#include <optional>

// The stable copy of the recorder: the recorder shipped with the application
// copied into the data folder, so that the session's unit keeps pointing at
// one path whatever the application's own location.
namespace RecorderInstall {

// A recorder's files: its executable and its version.
struct Source
{
    QString executable;
    QString version;
};

// The recorder's executable inside the stable copy, whatever the source's name.
inline const QString executableName = QStringLiteral("kestova-recorder");

// The file inside the stable copy that names its version.
QString versionFile(const QString &stableCopy);

// The version (or "?"), "|" and the SHA-256 of the executable in lower-case
// hex; none when the executable cannot be read.
std::optional<QString> buildIdentity(const Source &recorder);
// The stable copy as a `Source`: its executable and the version it was
// installed with ("?" when that file is missing).
Source stableSource(const QString &stableCopy);

// Whether the stable copy must be (re)installed from `source`: never when
// the source cannot be read, always when the copy cannot.
bool needsCopy(const Source &source, const QString &stableCopy);

struct InstallError
{
    QString description; // "copy failed: …", "signature check failed: …" or the system's words
};

// Copies `source` into a ".staging-<UUID>" folder beside `stableCopy`,
// checks that the copied executable hashes like the original (no torn copy),
// then puts the staged copy in place of the old one. The staging folder never
// outlives the call.
std::optional<InstallError> installCopy(const Source &source, const QString &stableCopy);

} // namespace RecorderInstall
