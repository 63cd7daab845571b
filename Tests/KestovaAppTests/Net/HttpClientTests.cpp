#include "Net/HttpClient.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(HttpsURL, AcceptsOnlyUsableHttpsAddresses)
{
    const QList<std::pair<QString, bool>> rows{
        {u" https://example.com/a"_qs, true}, {u"HTTPS://EXAMPLE.com"_qs, true},
        {u"https://example.com\t"_qs, true},  {u"\nhttps://example.com"_qs, false},
        {u"http://example.com"_qs, false},    {u"https:///path"_qs, false},
        {u"https://example.com\n"_qs, false}, {QString(), false},
        {u"example.com"_qs, false},
    };
    for (const auto &[text, usable] : rows)
        EXPECT_EQ(HttpClient::httpsURL(text).has_value(), usable) << text.toStdString();
}
