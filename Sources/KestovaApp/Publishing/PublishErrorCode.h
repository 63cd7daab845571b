#pragma once

#include "Publishing/Outcome.h"

#include <QString>
#include <QStringView>

#include <optional>

// Why a publishing step failed. The raw text is what result files store and
// what the user sees.
enum class PublishErrorCode {
    uploadFailed,
    bufferRejected,
    notConnected,
    hostingNotSetUp,
    invalidJob,
    network,
};

// "upload_failed", "buffer_rejected", "not_connected", "hosting_not_set_up",
// "invalid_job", "network".
QString rawValue(PublishErrorCode code);

// The code of a raw text; nothing for any other text.
std::optional<PublishErrorCode> publishErrorCode(QStringView raw);

// Why a publishing step failed: the code and, for a refusal of Buffer,
// Buffer's own words when it gave any (the first 300 characters).
struct PublishFailure
{
    PublishErrorCode code = PublishErrorCode::network;
    std::optional<QString> bufferMessage{};

    PublishFailure(PublishErrorCode code, std::optional<QString> bufferMessage = std::nullopt)
        : code(code), bufferMessage(std::move(bufferMessage))
    {
    }
    bool operator==(const PublishFailure &) const = default;
    bool operator==(PublishErrorCode other) const { return code == other; }
};

// A publishing step's answer: its value or what stopped it.
template <typename T> using Published = Outcome<T, PublishFailure>;
