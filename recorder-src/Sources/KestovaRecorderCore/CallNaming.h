#pragma once

#include "CallSource.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// The short human name of a call, stored as the sidecar's "callName".
namespace CallNaming {

// The application's name: "Call" without a source or for a manual
// recording; the family's short name or name (a browser call is named after
// the browser, never the site); else the source's app, or "Call" when it is
// empty.
QString appName(const std::optional<CallSource> &source);

// appName(), " · ", then the start time as "EEE HH:mm" in English in `zone`,
// e.g. "Zoom · Tue 14:05", whatever the user's locale.
QString name(const std::optional<CallSource> &source, const QDateTime &startedAt, const QTimeZone &zone);

} // namespace CallNaming
