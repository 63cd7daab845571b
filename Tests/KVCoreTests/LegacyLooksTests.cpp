#include "LegacyLooks.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LegacyLooks, OlderLooksNameTheirTemplates)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"ink"_s, u"boxed"_s},     {u"classic"_s, u"boxed"_s},   {u"beige"_s, u"editorial"_s},
        {u"dim"_s, u"cinematic"_s}, {u"teal"_s, u"lowerthird"_s}, {u"boxed"_s, std::nullopt},
        {u"Ink"_s, std::nullopt},   {QString(), std::nullopt},
    };
    for (const auto &[look, expected] : cases)
        EXPECT_EQ(LegacyLooks::templateFor(look), expected) << look.toStdString();
}
