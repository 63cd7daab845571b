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

// A publishing step's answer: its value or the code that stopped it.
template <typename T> using Published = Outcome<T, PublishErrorCode>;
