#pragma once

class QSaveFile;

namespace KVSupport::SaveFile {

// QSaveFile::commit() for a file whose bytes may still sit in its buffer.
// Qt's own commit writes that buffer while it closes, and when the write
// fails there (a full disk) it still renames the short file over the good
// one. Here the buffer is written first; when that fails the save is
// cancelled, so the old file stays, and false comes back with the file's
// error. Otherwise the result of commit().
bool commit(QSaveFile &file);

} // namespace KVSupport::SaveFile
