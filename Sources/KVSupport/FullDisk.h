#pragma once

#include <QString>

// How a write that found no room on its disk (ENOSPC) is told: to the user,
// in one sentence that names where the file was going; from a child
// process, in the C library's words.
namespace KVSupport::FullDisk {

// "The disk is full: …" naming `folder`, the folder the file was written
// into: the user knows it, where a temporary file's name means nothing.
QString sentence(const QString &folder);

// The C library's text for ENOSPC as the pipeline's tools (Python, ffmpeg)
// print it: untranslated, for neither takes the user's language for
// system messages.
QString systemText();

// Whether a child's message says its disk was full.
bool isReportedIn(const QString &message);

} // namespace KVSupport::FullDisk
