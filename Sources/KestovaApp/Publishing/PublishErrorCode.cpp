#include "Publishing/PublishErrorCode.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<PublishErrorCode, QStringView>, 6> &table()
{
    static const std::array<std::pair<PublishErrorCode, QStringView>, 6> codes{{
        {PublishErrorCode::uploadFailed, u"upload_failed"},
        {PublishErrorCode::bufferRejected, u"buffer_rejected"},
        {PublishErrorCode::notConnected, u"not_connected"},
        {PublishErrorCode::hostingNotSetUp, u"hosting_not_set_up"},
        {PublishErrorCode::invalidJob, u"invalid_job"},
        {PublishErrorCode::network, u"network"},
    }};
    return codes;
}

} // namespace

QString rawValue(PublishErrorCode code)
{
    for (const auto &[value, raw] : table()) {
        if (value == code)
            return raw.toString();
    }
    return {};
}

std::optional<PublishErrorCode> publishErrorCode(QStringView raw)
{
    for (const auto &[value, text] : table()) {
        if (text == raw)
            return value;
    }
    return std::nullopt;
}
