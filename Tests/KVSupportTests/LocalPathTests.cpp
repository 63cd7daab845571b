#include "LocalPath.h"

#include "QtPrinters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace KVSupport;

// Every name comes back byte for byte; UTF-8 names read as Qt reads them.
TEST(LocalPath, NamesKeepEveryByte)
{
    const QByteArray names[] = {
        "/home/a/Talk.mp4",
        "/home/a/caf\xc3\xa9 \xf0\x9f\x8e\xa5.mov", // UTF-8, one character outside the BMP
        "/home/a/caf\xe9.mp4",                      // Latin-1
        "/home/a/\xff\xfe\x80.wav",                 // bytes no UTF-8 starts with
        "/home/a/cut\xe2\x82.m4a",                  // a sequence cut short
        "/home/a/\xc0\xaf.mp3",                     // an overlong "/"
        "/home/a/\xed\xb3\xa9.mp4",                 // an encoded surrogate
        "/home/a/\xf4\x90\x80\x80.mp4",             // above U+10FFFF
        "/home/a/\xf0\x9f\x8e\xa5\xe9",             // a pair, then a broken byte
    };
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString path = LocalPath::fromNative(name);
        EXPECT_EQ(LocalPath::toNative(path), name);
        if (QString::fromUtf8(name).toUtf8() == name) {
            EXPECT_EQ(path, QFile::decodeName(name));
        }
        const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"));
        EXPECT_EQ(LocalPath::toNative(LocalPath::fromUrl(url)), name) << url.toEncoded().toStdString();
    }
    EXPECT_EQ(LocalPath::shown(LocalPath::fromNative("caf\xe9.mp4")), QStringLiteral("caf\uFFFD.mp4"));
    EXPECT_EQ(LocalPath::fromUrl(QUrl(QStringLiteral("https://example.com/a.mp4"))), QString());
}

} // namespace
