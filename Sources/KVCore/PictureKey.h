#pragma once

#include <QString>

// The name of a recording's pictures on disk (thumbs/<key>.jpg,
// stills/<key>.jpg). The text of a file name that isn't UTF-8 reads each
// foreign byte as the same replacement character once it is written as a
// file name, so two recordings whose names differ only there would share
// one picture file, and after a restart one would show the other's.
namespace PictureKey {

// The stem while its file name is UTF-8, as it always was, so that the
// pictures kept before still count; else the bytes of its name (see
// LocalPath) percent-encoded.
QString of(const QString &stem);

} // namespace PictureKey
