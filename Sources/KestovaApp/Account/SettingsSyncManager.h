#pragma once

#include "Account/AccountService.h"
#include "SettingsSync.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// Keeps this computer's settings files (the six workspace files, the
// scheduler's autoschedule.json, the custom templates) in step with the copy
// the account service holds: one full pass at launch (fetch, compare, then
// pull, push or nothing), then a check every 20 seconds that pushes a local
// edit once the files have stayed the same for two checks. Does nothing at
// all while the account service is not configured. Main thread; the
// requests run on a worker.
class SettingsSyncManager : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds tickInterval{20};
    static inline const QString lastSyncedAtKey = QStringLiteral("settingsSync.lastSyncedAt");
    static inline const QString lastHashKey = QStringLiteral("settingsSync.lastHash");

    struct Local
    {
        SettingsSync::Files files;
        std::optional<QDateTime> modified;
        // Sync paths of files that exist but don't read: while there is
        // one, nothing is pushed, or the set sent without it would remove
        // the good copy from every other computer.
        QStringList unreadable;
    };

    explicit SettingsSyncManager(AccountService service, std::chrono::milliseconds interval = tickInterval,
                                 QObject *parent = nullptr);

    // Whether this computer's set-up is complete; false until set.
    void setHasSetup(std::function<bool()> hasSetup) { m_hasSetup = std::move(hasSetup); }

    // The repeating check and one pass now; only the first call does anything.
    void start();
    bool isStarted() const { return m_timer.isActive(); }

    // One full pass: fetch the server copy, then pull, push or nothing.
    void syncNow();
    bool isSyncing() const { return m_syncing; }

    // The syncable files of the workspace and state folder, sanitised, the
    // newest modification time among them, and those that don't read.
    static Local readLocal();

Q_SIGNALS:
    // Files were replaced from the server copy ("kestova.settingsPulled").
    void settingsPulled();
    // A pass or a push ended (whatever its outcome).
    void idle();

private:
    void tick();
    void push();
    void fetched(const AccountService::Reply &reply);
    void pushed(const AccountService::Reply &reply, const SettingsSync::Files &sent, const QDateTime &sentAt);
    void apply(const SettingsSync::Files &files, const std::optional<QDateTime> &at);
    void finish();
    std::optional<QDateTime> lastSyncedAt() const;
    void setLastSyncedAt(const std::optional<QDateTime> &date);

    AccountService m_service;
    UserDefaults m_defaults;
    QTimer m_timer;
    std::function<bool()> m_hasSetup;
    std::optional<QString> m_pendingHash;
    QStringList m_heldBack; // the unreadable files last logged as holding the push back
    bool m_syncing = false;
};
