#include "PictureKey.h"

#include "LocalPath.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using KVSupport::LocalPath::fromNative;

TEST(PictureKey, PlainNamesKeepTheirKeysAndEveryOtherGetsAShortOneOfItsOwn)
{
    // The keys pictures were kept under so far.
    for (const QString &stem : {QStringLiteral("2025-03-01_1015-2"), QStringLiteral("caf\u00E9 call"),
                                QStringLiteral("call%20%E9abc"), QString(213, u'x')})
        EXPECT_EQ(PictureKey::of(stem), stem) << stem.toStdString();

    const QStringList stems{
        QStringLiteral("call%20%E9abc"),             // UTF-8, spelling out the bytes of the next
        fromNative(QByteArray("call \xe9") + "abc"), // Latin-1
        fromNative(QByteArray("call \xff") + "abc"), // reads as the same text as the one before
        fromNative(QByteArray(100, '\xe9')),         // 300 characters spelled out
        QString(214, u'x'),                          // its picture's temporary file would be too long a name
        QStringLiteral("sha256-") + QString(64, u'0'),
    };
    QSet<QString> keys;
    for (const QString &stem : stems) {
        const QString key = PictureKey::of(stem);
        SCOPED_TRACE(key.toStdString());
        keys.insert(key);
        EXPECT_LE(key.toUtf8().size(), 71);
        EXPECT_FALSE(key.startsWith(u'.'));
        EXPECT_FALSE(key.contains(u'/'));
    }
    EXPECT_EQ(keys.size(), stems.size());
    EXPECT_FALSE(keys.contains(stems.last()));
}

} // namespace
