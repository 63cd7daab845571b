#include "ClipID.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipID, NormalFormAndSafeIds)
{
    EXPECT_EQ(ClipID::normalized(QStringLiteral(" \tb2\t ")), QStringLiteral("B2"));
    EXPECT_EQ(ClipID::normalized(QStringLiteral("a\nb")), QStringLiteral("A\nB")) << "only blanks and tabs trimmed";
    EXPECT_TRUE(ClipID::same(QStringLiteral("a"), QStringLiteral(" A")));

    for (const char *safe : {"A", "b7", "clip-2", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"})
        EXPECT_TRUE(ClipID::isSafe(QString::fromLatin1(safe))) << safe;
    for (const char *unsafe : {"", "-rf", "a_b", "../x", "a b", "a/b", ".", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"})
        EXPECT_FALSE(ClipID::isSafe(QString::fromLatin1(unsafe))) << unsafe;
    EXPECT_FALSE(ClipID::isSafe(QStringLiteral("é")));
}

} // namespace
