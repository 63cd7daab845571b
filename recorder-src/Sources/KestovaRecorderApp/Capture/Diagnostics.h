#pragma once

#include "Capture/PlatformError.h"

#include <QtCore/QString>

#include <optional>

// Short texts about files and errors for log lines. Pure, never fail.
namespace Diagnostics {

// The size of the file at `path`, or none when it cannot be read.
std::optional<qint64> fileSize(const QString &path);

// "exists, <n> bytes", or "missing" (an unreadable file counts as missing).
QString fileState(const QString &path);

// "<domain> <code>[ / underlying <domain> <code>]: <description>".
QString describe(const PlatformError &error);

} // namespace Diagnostics
