#pragma once

#include "AppUpdate.h"
#include "TrustedURL.h"
#include "Updates/Updates.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

// What the update centre asks of self-update: the manifest, the running
// copy, a prepared (downloaded, checked and staged) release and the helper
// that swaps it in. Everything but `hosts`, `programFolder` and
// `canReplaceProgram` blocks and runs on a worker thread; an engine is
// shared with the workers that use it, so it outlives them.
class UpdateEngine
{
public:
    virtual ~UpdateEngine() = default;

    // The maker's hosts that addresses are judged by.
    virtual const TrustedURL::Hosts &hosts() const = 0;
    // The running program's folder (what an update replaces).
    virtual QString programFolder() const = 0;
    // Whether the folder that holds the program folder can be written, so
    // that an update can put a new folder in its place.
    virtual bool canReplaceProgram() const = 0;

    virtual Updates::CheckResult check() = 0;
    // `UnsignedCurrentApp` when the running copy carries no list signed by
    // the pinned key (a build tree, a package): it can't update itself.
    virtual std::optional<AppUpdate::Failure> checkRunningCopy() = 0;
    // Downloads the release archive from `from`, checks it and stages its
    // program folder beside the running one: that folder, or why not.
    // `progress` gets download fractions on any thread.
    virtual std::variant<QString, AppUpdate::Failure> prepare(const AppUpdate::Release &release, const QUrl &from,
                                                              const std::function<void(double)> &progress) = 0;
    // Removes a staged release that will not be installed now.
    virtual void discard(const QString &staged) = 0;
    // Starts the helper that waits for this process to end, then swaps the
    // staged folder in and reopens the program.
    virtual std::optional<AppUpdate::Failure> launchHelper(const QString &staged) = 0;
    // At start: removes what an update killed on the way left beside the
    // program (stale staged and extracted releases, old program copies)
    // while no helper runs, never a release staged by this process.
    virtual void removeLeftovers() {}
};
