#include "Graphemes.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace KVSupport;

TEST(Graphemes, CountsAndCutsWholeClusters)
{
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString text = QStringLiteral("e\u0301") + family + QStringLiteral("ab");
    EXPECT_EQ(Graphemes::count(text), 4);
    EXPECT_EQ(Graphemes::left(text, 2), QStringLiteral("e\u0301") + family);
    EXPECT_EQ(Graphemes::left(text, 10), text);
    EXPECT_EQ(Graphemes::left(text, 0), QString());
    EXPECT_EQ(Graphemes::count(QString()), 0);
    EXPECT_EQ(Graphemes::right(text, 3), family + QStringLiteral("ab"));
    EXPECT_EQ(Graphemes::right(text, 10), text);
    EXPECT_EQ(Graphemes::right(text, 0), QString());
}
