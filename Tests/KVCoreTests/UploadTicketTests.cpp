#include "UploadTicket.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct TicketRow
{
    const char *name;
    QByteArray json;
    std::optional<UploadTicket> ticket;
};

void PrintTo(const TicketRow &row, std::ostream *os)
{
    *os << row.name;
}

class UploadTicketParse : public testing::TestWithParam<TicketRow>
{
};

const QUrl put(QStringLiteral("https://store.kestova.test/put/1?sig=a%2Fb"));
const QUrl pub(QStringLiteral("https://media.kestova.test/1.mp4"));

} // namespace

TEST_P(UploadTicketParse, ReadsOnlyUsableTickets)
{
    EXPECT_EQ(UploadTicket::parse(GetParam().json), GetParam().ticket);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UploadTicketParse,
    testing::Values(
        TicketRow{"Full",
                  R"({"uploadURL":"https://store.kestova.test/put/1?sig=a%2Fb","url":"https://media.kestova.test/1.mp4",
                      "headers":{"x-sig":"abc","Content-Type":"video/mp4"},"extra":1})",
                  UploadTicket{.uploadURL = put,
                               .headers = {{QStringLiteral("x-sig"), QStringLiteral("abc")},
                                           {QStringLiteral("Content-Type"), QStringLiteral("video/mp4")}},
                               .url = pub}},
        TicketRow{
            "NoHeaders",
            R"({"uploadURL":"HTTPS://store.kestova.test/put/1?sig=a%2Fb","url":"https://media.kestova.test/1.mp4"})",
            UploadTicket{.uploadURL = QUrl(QStringLiteral("HTTPS://store.kestova.test/put/1?sig=a%2Fb")),
                         .headers = {},
                         .url = pub}},
        TicketRow{
            "ContentLengthDropped",
            R"({"uploadURL":"https://store.kestova.test/put/1?sig=a%2Fb","url":"https://media.kestova.test/1.mp4",
                      "headers":{"CONTENT-length":"12","x-sig":"abc"}})",
            UploadTicket{.uploadURL = put, .headers = {{QStringLiteral("x-sig"), QStringLiteral("abc")}}, .url = pub}},
        TicketRow{"ANumberAmongHeadersDropsThemAll",
                  R"({"uploadURL":"https://store.kestova.test/put/1?sig=a%2Fb","url":"https://media.kestova.test/1.mp4",
                      "headers":{"a":"1","b":2,"c":"3"}})",
                  UploadTicket{.uploadURL = put, .headers = {}, .url = pub}},
        TicketRow{
            "HeadersNotAnObject",
            R"({"uploadURL":"https://store.kestova.test/put/1?sig=a%2Fb","url":"https://media.kestova.test/1.mp4","headers":["a"]})",
            UploadTicket{.uploadURL = put, .headers = {}, .url = pub}},
        TicketRow{"PlainHttpUpload",
                  R"({"uploadURL":"http://store.kestova.test/put/1","url":"https://media.kestova.test/1.mp4"})",
                  std::nullopt},
        TicketRow{"MissingUrl", R"({"uploadURL":"https://store.kestova.test/put/1"})", std::nullopt},
        TicketRow{"UrlNotText", R"({"uploadURL":"https://store.kestova.test/put/1","url":5})", std::nullopt},
        TicketRow{"LeadingBlankNotTrimmed",
                  R"({"uploadURL":" https://store.kestova.test/put/1","url":"https://media.kestova.test/1.mp4"})",
                  std::nullopt},
        TicketRow{"NoHost", R"({"uploadURL":"https:///put/1","url":"https://media.kestova.test/1.mp4"})", std::nullopt},
        TicketRow{"NotAnObject", R"(["https://store.kestova.test"])", std::nullopt},
        TicketRow{"NotJson", "ticket", std::nullopt}),
    [](const testing::TestParamInfo<TicketRow> &info) { return info.param.name; });
