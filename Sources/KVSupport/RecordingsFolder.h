#pragma once

#include <QString>

namespace KVSupport::RecordingsFolder {

// The one folder both programs share: the user's XDG videos folder
// (XDG_VIDEOS_DIR from user-dirs.dirs, ~/Videos otherwise) + "Kestova".
// Not created here.
QString path();

// The user's videos folder itself.
QString videosFolder();

} // namespace KVSupport::RecordingsFolder
