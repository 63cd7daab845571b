#pragma once

#include "AppUpdate.h"
#include "TrustedURL.h"

#include <QString>

#include <optional>

class HttpClient;

namespace Updates {

// What one look at the release manifest found.
struct CheckResult
{
    enum class Outcome {
        Release,  // `release` is newer and may be installed
        NoUpdate, // not newer, or its archive is not on the maker's hosts
        NoInfo,   // the update address has no manifest (404)
        Failed,   // no answer, another status, an unreadable manifest, an untrusted update address
    };

    Outcome outcome = Outcome::Failed;
    std::optional<AppUpdate::Release> release{};
    QString reason{}; // why it failed, for the log

    bool operator==(const CheckResult &) const = default;
};

// Fetches the manifest at `updateURL` (one GET, 15 s) and judges it. Only an
// https address on the maker's hosts is asked; any other fails without
// sending anything. Blocks: call it off the main thread.
CheckResult check(HttpClient &http, const QString &updateURL, const TrustedURL::Hosts &hosts,
                  const QString &currentVersion);

} // namespace Updates
