#pragma once

#include "TrustedURL.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The rules of self-update: the release manifest, versions, digests, which
// hosts a download may pass through, the identity a new program must carry,
// the one failure type of the update engine, and what the content
// application infers about the recorder from the recordings folder alone
// (the two programs share no other channel). No network or clock here; only
// the recording test reads the file system.
namespace AppUpdate {

// The identifier in a program folder's Info.json.
inline const QString bundleID = QStringLiteral("com.veltrano.kestovacontent");
// The program folder's name inside a release archive and once staged.
inline const QString appName = QStringLiteral("Kestova Content System");

// The Ed25519 public key (32 raw bytes) that every release's file list must
// be signed with; compiled in, never taken from a download.
QByteArray pinnedKey();

// One published release, as the manifest at the update address gives it.
struct Release
{
    QString version;                 // dotted numbers such as 1.4.2
    QString url;                     // the release archive's address
    std::optional<QString> notes{};  // shown to the user
    std::optional<QString> sha256{}; // the archive's digest, hexadecimal
    std::optional<qint64> size{};    // the archive's size in bytes

    bool operator==(const Release &) const = default;

    // `sha256` in normal form; a release without it is never installed.
    std::optional<QString> validSHA256() const;
    // The manifest object; absent optional fields are left out.
    QJsonObject toJson() const;
};

// Whether a version text may name files and folders: a letter or digit,
// then up to 63 letters, digits, ".", "+" or "-", and never "..".
bool isSafeVersion(const QString &version);

// The manifest's bytes as a release: a JSON object with the strings
// "version" and "url", and "notes", "sha256" (strings) and "size" (a 64-bit
// integer), each optional and null for absent. Keys are exact, others
// ignored; a wrong type, a missing key or a version that is not safe (it
// names the archive and the staging folder) makes the manifest unreadable.
std::optional<Release> parseRelease(const QByteArray &data);

// True only when `candidate` is strictly newer than `current`: both read as
// dotted numbers after trimming "v", "V" and blanks from the ends and
// dropping everything from the first "-"; a missing part counts as 0 and a
// part that is no integer as 0.
bool isNewer(const QString &candidate, const QString &current);

// 64 lower-case hexadecimal digits after trimming white space, or nothing.
std::optional<QString> normalizedSHA256(const std::optional<QString> &text);

// The release's archive address when it is on one of the maker's hosts.
std::optional<QUrl> installableURL(const Release &release, const TrustedURL::Hosts &hosts = TrustedURL::hosts());

// Whether a download may fetch from `url` or be redirected to it: one of
// the maker's hosts, or an https host below the object store's domain
// (without a trailing dot).
bool isTrustedDownloadHop(const QUrl &url, const TrustedURL::Hosts &hosts = TrustedURL::hosts());

// The error of every refused or failed update step, with the sentence the
// user reads.
struct Failure
{
    enum class Kind {
        UntrustedURL,     // the address
        Http,             // `status`
        MountFailed,      // why the archive can't be opened
        WrongBundleID,    // the identifier found
        VersionMismatch,  // the version found
        SignatureInvalid, // a short reason
        IdentityMismatch, // a short reason
        NotWritable,      // the folder
        StagingFailed,    // a message
        MissingChecksum,
        SizeMismatch,
        ChecksumMismatch,
        AppNotFound,
        UnsignedCurrentApp,
        System, // the system's own sentence (a file, folder or process error), shown as it is
    };

    Kind kind = Kind::System;
    QString detail{};
    int status = 0;

    bool operator==(const Failure &) const = default;

    static Failure untrustedURL(const QString &address) { return {Kind::UntrustedURL, address}; }
    static Failure http(int status) { return {Kind::Http, {}, status}; }
    static Failure mountFailed(const QString &message) { return {Kind::MountFailed, message}; }
    static Failure wrongBundleID(const QString &found) { return {Kind::WrongBundleID, found}; }
    static Failure versionMismatch(const QString &found) { return {Kind::VersionMismatch, found}; }
    static Failure signatureInvalid(const QString &reason) { return {Kind::SignatureInvalid, reason}; }
    static Failure identityMismatch(const QString &reason) { return {Kind::IdentityMismatch, reason}; }
    static Failure notWritable(const QString &folder) { return {Kind::NotWritable, folder}; }
    static Failure stagingFailed(const QString &message) { return {Kind::StagingFailed, message}; }
    static Failure system(const QString &message) { return {Kind::System, message}; }
    static Failure of(Kind kind) { return {kind}; }

    QString description() const;
};

// The recordings folder and the earlier recorder's folder, both in the
// user's XDG videos folder ("Kestova", "TarvelRecorder"), read afresh.
QStringList defaultRecordingDirs();

// True when, in the folders or their direct subfolders (hidden entries
// skipped), a .mov file was modified less than 120 s before `now`, or a
// .json sidecar that fresh has "startedAt" and no "endedAt" text. A future
// date counts as fresh. Unreadable folders and files count for nothing, and
// so does a .json larger than a sidecar can be (not read).
bool recordingInProgress(const QStringList &dirs, const QDateTime &now);

} // namespace AppUpdate
