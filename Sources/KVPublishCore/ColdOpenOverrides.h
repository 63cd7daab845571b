#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The per-reel cold-open switches of one recording (jobs/<stem>/coldopen.json)
// and the workspace default they depart from. The map holds only the clips
// whose switch differs from the default.
namespace ColdOpenOverrides {

using Map = QMap<QString, bool>;

// Only real JSON booleans count; every other value is dropped. Bytes that
// are not a JSON object give an empty map.
Map decode(const QByteArray &bytes);

// Pretty-printed with sorted keys; none when the map has no JSON form.
std::optional<QByteArray> encode(const Map &overrides);

// Whether the reel of `clipID` opens cold: never without a hook, else the
// clip's entry, else the default.
bool enabled(const QString &clipID, const Map &overrides, bool defaultValue, bool hasHook);

// "coldOpen" of the parsed editing.json when it is a JSON boolean, else true.
bool editingDefault(const QJsonObject &editing);

} // namespace ColdOpenOverrides
