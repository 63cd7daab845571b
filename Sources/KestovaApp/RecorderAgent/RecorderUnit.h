#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The systemd user unit that keeps the recorder running in the user's
// graphical session: started with the session, restarted 10 seconds after a
// failure, stopped with the session (with time to keep a recording).
namespace RecorderUnit {

// "com.veltrano.kestovarecorder.service".
QString name();

// A unit file's settings: "<Section>.<Key>" → the values in file order.
// Comments, blank lines and the order of keys do not count.
using Settings = QMap<QString, QStringList>;

Settings parse(const QString &text);

// One word of a command line as systemd reads it: in double quotes, with
// "\", """ and control characters escaped, "%" and "$" doubled.
QString quoted(const QString &word);

// The wanted settings for the recorder at `executable`, and the file text.
Settings contents(const QString &executable);
QString text(const QString &executable);

// Writes the unit to `path` unless the file there already holds the wanted
// settings; true when it was written. A failure is logged and gives false.
bool writeIfNeeded(const QString &path, const QString &executable);

} // namespace RecorderUnit
