#pragma once

#include <QString>

#include <optional>

// The template the user chose per clip before rendering:
// jobs/<stem>/templates.json, a compact object of clip id to template id
// holding only the clips with a choice.
namespace TemplateOverrides {

// <Workspace::root()>/jobs/<stem>/templates.json.
QString url(const QString &stem);

// Records `templateID` for the clip, or removes the clip's entry when none.
// Nothing happens without the job folder. Entries that are not texts are
// dropped; a file that exists but cannot be read or is not a JSON object is
// left alone and the choice is only logged, so no other choice is lost.
void set(const QString &stem, const QString &clip, const std::optional<QString> &templateID);

} // namespace TemplateOverrides
