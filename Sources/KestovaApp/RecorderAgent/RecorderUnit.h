#pragma once

#include "RecorderAgent/UnitFile.h"

#include <QString>

// The systemd user unit that keeps the recorder running in the user's
// graphical session: started with the session, restarted 10 seconds after a
// failure, stopped with the session (with time to keep a recording).
namespace RecorderUnit {

// "com.veltrano.kestovarecorder.service".
QString name();

using Settings = UnitFile::Settings;

// The wanted settings for the recorder at `executable`, and the file text.
Settings contents(const QString &executable);
QString text(const QString &executable);

// Writes the unit to `path` unless the file there already holds the wanted
// settings; true when it was written. A failure is logged and gives false.
bool writeIfNeeded(const QString &path, const QString &executable);

} // namespace RecorderUnit
