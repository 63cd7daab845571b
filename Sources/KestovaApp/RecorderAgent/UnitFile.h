#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// systemd unit files as the program's agents write them.
namespace UnitFile {

// A unit file's settings: "<Section>.<Key>" → the values in file order.
// Comments, blank lines and the order of keys do not count.
using Settings = QMap<QString, QStringList>;

Settings parse(const QString &text);

// The program's path, the first word of a command line, as systemd reads
// it: in double quotes, with "\", """ and control characters escaped and
// "%" doubled. "$" stays single: systemd expands no variable in the path it
// runs, so a doubled one would name another file.
QString quoted(const QString &word);

// True when the file at `path` holds the settings of `text`.
bool isCurrent(const QString &path, const QString &text);

// Writes `text` to `path` atomically, creating the folder; the error text
// when that failed.
std::optional<QString> write(const QString &path, const QString &text);

} // namespace UnitFile
