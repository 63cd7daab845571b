#include "SaveFile.h"

#include <QSaveFile>

namespace KVSupport::SaveFile {

bool commit(QSaveFile &file)
{
    if (!file.flush())
        file.cancelWriting();
    return file.commit();
}

} // namespace KVSupport::SaveFile
