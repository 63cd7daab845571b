#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File names as the kernel keeps them: bytes, not always UTF-8. Qt's own
// conversions replace what isn't UTF-8, after which the file can't be
// opened again by its name. These keep every byte: each byte of a broken
// sequence becomes one of the code points U+DC80 to U+DCFF (lone
// surrogates, which no UTF-8 text decodes to) and turns back into the same
// byte. For a name that is UTF-8 they are QFile's decodeName and
// encodeName.
namespace KVSupport::LocalPath {

QString fromNative(const QByteArray &bytes);
QByteArray toNative(const QString &path);

// The path of a local file URL, byte for byte as it was percent-encoded
// (a file manager's drop and the desktop's file dialog encode the bytes);
// empty for a URL of no local file.
QString fromUrl(const QUrl &url);

// The path as text to show or store: a byte that isn't UTF-8 reads as
// U+FFFD.
QString shown(const QString &path);

} // namespace KVSupport::LocalPath
