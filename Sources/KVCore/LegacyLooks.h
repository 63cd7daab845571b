#pragma once

#include <QString>

#include <optional>

// The looks of older versions and the templates that took their place: a
// shortlist, a video style or a clip that still names one gets its template.
namespace LegacyLooks {

// An older look id's template, or none.
std::optional<QString> templateFor(const QString &id);

} // namespace LegacyLooks
