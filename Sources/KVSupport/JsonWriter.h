#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>
#include <QStringView>

namespace KVSupport::JsonWriter {

enum class Layout { Compact, Pretty };

// How one file writes its JSON. Objects list the keys named in `keyOrder`
// first, in that order, at every depth; every other key follows sorted by
// its UTF-16 code units (the order Foundation's sorted-keys option gives).
struct Options
{
    Layout layout = Layout::Pretty;
    QStringList keyOrder;
    bool escapeSlashes = false;
};

Options prettySorted(bool escapeSlashes = false);
Options compact();

QByteArray write(const QJsonValue &value, const Options &options);

// The JSON text of one string, quotes included.
QByteArray quote(const QString &text, bool escapeSlashes);
// The same, appended to `out`.
void appendQuoted(QByteArray &out, QStringView text, bool escapeSlashes);

} // namespace KVSupport::JsonWriter
