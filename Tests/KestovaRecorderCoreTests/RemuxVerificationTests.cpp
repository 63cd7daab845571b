#include "RemuxVerification.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct CompletenessCase
{
    const char *name;
    std::optional<double> source;
    std::optional<double> output;
    bool complete;
};

class RemuxVerificationComplete : public testing::TestWithParam<CompletenessCase>
{
};

TEST_P(RemuxVerificationComplete, WithOneSecondTolerance)
{
    const CompletenessCase &c = GetParam();
    EXPECT_EQ(RemuxVerification::outputIsComplete(c.source, c.output, 1.0), c.complete);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Table, RemuxVerificationComplete,
                         testing::Values(CompletenessCase{"equal", 300.0, 300.0, true},
                                         CompletenessCase{"one_second_short", 300.0, 299.0, true},
                                         CompletenessCase{"over_a_second_short", 300.0, 298.9, false},
                                         CompletenessCase{"longer", 300.0, 310.0, true},
                                         CompletenessCase{"source_unknown", std::nullopt, 300.0, false},
                                         CompletenessCase{"output_unknown", 300.0, std::nullopt, false},
                                         CompletenessCase{"output_nan", 300.0, nan, false},
                                         CompletenessCase{"source_nan", nan, 300.0, false},
                                         CompletenessCase{"output_infinite", 300.0, infinity, false},
                                         CompletenessCase{"source_infinite", infinity, 300.0, false}),
                         [](const testing::TestParamInfo<CompletenessCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
