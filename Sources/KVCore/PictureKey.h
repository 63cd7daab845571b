#pragma once

#include <QString>

// The name of a recording's pictures on disk (thumbs/<key>.jpg,
// stills/<key>.jpg): one per recording, and one that a file name can hold.
namespace PictureKey {

// The stem itself while its file name is UTF-8 and short enough, as it
// always was, so that the pictures kept before still count. Else
// "sha256-" and the SHA-256 of the bytes of its name (see LocalPath) in
// lower-case hex: a name that isn't UTF-8 reads, as text, like another
// (each foreign byte the same replacement character), and its bytes
// spelled out can be as long as a UTF-8 name that spells them, or too long
// for a file name. A UTF-8 stem of that very shape takes the digest too,
// so no two recordings share a key.
QString of(const QString &stem);

} // namespace PictureKey
