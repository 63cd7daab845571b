#pragma once

#include <QString>

#include <optional>

// The one way the detail pane turns a recording's stem into a path of its
// job folder: only a stem that is one safe path component (never "..",
// never with "/") names a file; any other reads as nothing.
namespace DetailPaths {

// <workspace>/jobs/<stem>/<name>.
std::optional<QString> jobFile(const QString &workspace, const QString &stem, const QString &name);

} // namespace DetailPaths
