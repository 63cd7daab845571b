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
    // The write's answer was lost (a time-out, a server error, a reply that
    // does not read) and Buffer could not be read to learn what became of
    // it: the post may exist. Nothing may be sent again for it until the
    // user has looked (mayExistSentence).
    bool mayExist = false;
    // Buffer's HTTP status when it answered the write with a server error
    // (5xx); 0 otherwise.
    int serverStatus = 0;
    // For a post that may exist: why it can't be told whether Buffer made
    // it, as a log line says it.
    QString mayExistWhy{};
    // For a post that may exist: Buffer answered the write and its queue was
    // read, only the post made can't be kept (its id) or told apart. Buffer
    // itself works, so the writes of other posts may go on.
    bool bufferAnswered = false;

    PublishFailure(PublishErrorCode code, std::optional<QString> bufferMessage = std::nullopt)
        : code(code), bufferMessage(std::move(bufferMessage))
    {
    }
    static PublishFailure postMayExist(std::optional<QString> bufferMessage = std::nullopt, int serverStatus = 0)
    {
        PublishFailure failure(PublishErrorCode::network, std::move(bufferMessage));
        failure.mayExist = true;
        failure.serverStatus = serverStatus;
        return failure;
    }
    // What happened, in the words a result line uses: the raw code, or
    // Buffer's server error for a write it answered with one.
    QString reason() const
    {
        if (mayExist)
            return mayExistWhy.isEmpty() ? QStringLiteral("the answer was lost and Buffer could not be read")
                                         : mayExistWhy;
        if (code == PublishErrorCode::network && serverStatus >= 500)
            return QStringLiteral("Buffer answered with server error ") + QString::number(serverStatus);
        return rawValue(code);
    }
    bool operator==(const PublishFailure &) const = default;
    bool operator==(PublishErrorCode other) const { return code == other; }
};

// What the user is told when a post may exist in Buffer without us knowing.
inline const QString mayExistSentence =
    QStringLiteral("Buffer may have this post already; check Buffer before trying again.");

// A publishing step's answer: its value or what stopped it.
template <typename T> using Published = Outcome<T, PublishFailure>;
