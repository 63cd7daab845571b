#pragma once

#include "Updates/UpdateEngine.h"

#include <QByteArray>
#include <QString>

#include <QSet>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

class HttpClient;

// Self-update on this machine. A release archive is fetched over the
// maker's hosts only into a private download folder, proved (size, SHA-256),
// extracted into ".kv-update/<version>.extract-<UUID>" beside the program
// folder, checked (identity, version, every file against the list signed by
// the pinned key), renamed to ".kv-update/<version>/Kestova Content System"
// and checked again; every way out removes the archive and the extraction.
class LiveUpdateEngine final : public UpdateEngine
{
public:
    struct Config
    {
        HttpClient *http = nullptr; // required
        QString updateURL{};
        TrustedURL::Hosts hosts{};
        QByteArray key{}; // the Ed25519 key releases must be signed with
        QString currentVersion{};
        QString programFolder{}; // the running copy
        QString downloadFolder{};
        QString helper{}; // kestova-update-helper
        QString log{};    // the update log the helper appends to
        qint64 pid = 0;   // the process the helper waits for
        std::chrono::milliseconds helperWait{120000};
        // Whether a folder may be written; access(2) when empty.
        std::function<bool(const QString &folder)> writable{};
    };

    // This process, its configuration, the pinned key and the maker's hosts:
    // the program folder is the one above the executable's, the download
    // folder "kv-update-dl" in the user's cache and the log
    // $XDG_STATE_HOME/Kestova/update.log.
    static Config standard(HttpClient &http, const QString &applicationDir);

    explicit LiveUpdateEngine(Config config);

    const TrustedURL::Hosts &hosts() const override { return m_config.hosts; }
    QString programFolder() const override { return m_config.programFolder; }
    bool canReplaceProgram() const override;

    // Logs a failure, unless the check before failed the same way.
    Updates::CheckResult check() override;
    std::optional<AppUpdate::Failure> checkRunningCopy() override;
    std::variant<QString, AppUpdate::Failure> prepare(const AppUpdate::Release &release, const QUrl &from,
                                                      const std::function<void(double)> &progress) override;
    void discard(const QString &staged) override;
    std::optional<AppUpdate::Failure> launchHelper(const QString &staged) override;
    // Everything in ".kv-update" and every "<program folder>.old-<pid>",
    // each removal logged, unless the install helper holds ".kv-update"
    // (it locks that folder while it works).
    void removeLeftovers() override;

    // Where a version is staged: ".kv-update/<version>" beside the program.
    QString stagingFolder(const QString &version) const;

private:
    bool isWritable(const QString &folder) const;
    std::variant<QString, AppUpdate::Failure> download(const AppUpdate::Release &release, const QUrl &from,
                                                       const std::function<void(double)> &progress);
    std::variant<QString, AppUpdate::Failure> unpack(const QString &archive, const QString &version);

    const Config m_config;
    // Staging and the removal of leftovers take turns; the versions staged
    // by this process are never leftovers.
    std::mutex m_staging;
    QSet<QString> m_stagedHere;
    // Why the last check failed (nothing when it got an answer), so that the
    // same failure is logged once.
    std::mutex m_checks;
    std::optional<QString> m_lastFailure;
};
