#include "HeapOptional.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(HeapOptional, AnEmptyValueIsPresentAndDiffersFromNone)
{
    const HeapOptional<QString> none;
    const HeapOptional<QString> empty{QString()};
    EXPECT_FALSE(none);
    EXPECT_TRUE(empty);
    EXPECT_FALSE(none == empty);
    EXPECT_TRUE(none == std::nullopt);
    EXPECT_FALSE(empty == std::nullopt);
    EXPECT_TRUE(none == std::optional<QString>());
    EXPECT_TRUE(empty == std::optional<QString>(QString()));
}

TEST(HeapOptional, CopiesAreIndependent)
{
    HeapOptional<QString> a{QStringLiteral("a")};
    HeapOptional<QString> b = a;
    *b = QStringLiteral("b");
    EXPECT_EQ(*a, QStringLiteral("a"));

    HeapOptional<QString> c;
    c = a;
    a.reset();
    EXPECT_EQ(c.value_or(QString()), QStringLiteral("a"));
    c = std::optional<QString>();
    EXPECT_FALSE(c.has_value());
    c = b; // assigned over an absent value
    EXPECT_TRUE(c == b);
}

} // namespace
