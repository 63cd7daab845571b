#pragma once

#include "AIRequest.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The user's brand profile in the workspace: brand.md (the profile as
// prose), brand.json (structured values, the brand colours among them) and
// the keys the interview merges into settings.json. Reads and writes the
// files of Workspace::root(); main thread.
namespace BrandProfile {

// Complete when settings.json's "interviewComplete" is true and brand.md
// reads as UTF-8 with text that is not blank, holds no "[e.g." placeholder
// and differs (both trimmed) from the template's brand.md in `bundle`'s
// workspace-template (no bundle or no template: it differs). Read anew at
// every call.
bool isComplete(const std::optional<QString> &bundle);

// What every interview turn sends along: "brandMd" and "brandJson" (the
// files' UTF-8 text, empty when unreadable) and "settingsJson" (the
// settings object without "channels", compact with sorted keys).
QJsonObject currentFiles();

// The files of a finished interview, each on its own, every write failure
// logged and otherwise ignored: brand.md when the reply's text is not
// blank (written untrimmed); brand.json when the reply's text is a JSON
// object (pretty, keys sorted); and settings.json always, through its
// locked edit, merged with the reply's settings object (or none) and
// marked "interviewComplete".
void save(const AIRequest::BrandReply &reply);

} // namespace BrandProfile
