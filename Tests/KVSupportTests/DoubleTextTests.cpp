#include "DoubleText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KVSupport;

struct DoubleCase {
    double value;
    const char *describe;
    const char *json;
};

class DoubleTextTest : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P(DoubleTextTest, PrintsLikeThePlatform)
{
    EXPECT_EQ(DoubleText::describe(GetParam().value), QString::fromLatin1(GetParam().describe));
    EXPECT_EQ(DoubleText::json(GetParam().value), QString::fromLatin1(GetParam().json));
}

INSTANTIATE_TEST_SUITE_P(Table, DoubleTextTest,
                         ::testing::Values(DoubleCase{12.0, "12.0", "12"}, DoubleCase{0.1, "0.1", "0.1"},
                                           DoubleCase{-2.5, "-2.5", "-2.5"}, DoubleCase{0.0, "0.0", "0"},
                                           DoubleCase{1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
                                           DoubleCase{0.0001, "0.0001", "0.0001"}, DoubleCase{0.00001, "1e-05", "1e-05"},
                                           DoubleCase{1e16, "1e+16", "1e+16"}, DoubleCase{123456789012345.0, "123456789012345.0", "123456789012345"},
                                           DoubleCase{23.976, "23.976", "23.976"},
                                           DoubleCase{std::numeric_limits<double>::infinity(), "inf", "null"},
                                           DoubleCase{std::numeric_limits<double>::quiet_NaN(), "nan", "null"}));
