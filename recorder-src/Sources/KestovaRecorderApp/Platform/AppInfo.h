#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The application ids under which a running recorder can be found: its own
// and the one of the earlier recorder it replaces. The id is the D-Bus name
// the running program owns and the id of its .desktop file.
namespace AppInfo {

inline constexpr char16_t recorderId[] = u"com.veltrano.kestovarecorder";
inline constexpr char16_t legacyRecorderId[] = u"com.veltrano.tarvelrecorder";

// The recorder's id, the legacy id, then `current` when it is present and
// equals neither (exact comparison).
QStringList sameAppBundleIdentifiers(const std::optional<QString> &current);

} // namespace AppInfo
