#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

// The one error value of every call to the maker's AI service. The rest of
// the application acts on `kind` only; `details` is the technical account
// for the AI error log and "Copy details".
struct AIError
{
    enum class Kind { Offline, Server, TooLarge, Other };
    // What the service was asked for: every failure is told in the words of
    // the use that failed, naming only the controls where they are shown.
    // The brand interview's opening request (no question asked yet, nothing
    // typed) is a use of its own: there is no answer to type again.
    enum class Use { ReelSearch, PostRewrite, BrandInterview, BrandInterviewOpening, WritingStyle };

    Kind kind = Kind::Other;
    QString details{};
    // Nothing was sent: this copy has no usable service address ("apiURL" of
    // the bundle's config.json). Still a `server` error in logs and rules.
    bool noAddress = false;

    bool operator==(const AIError &) const = default;

    // The error of a request with no service address to go to.
    static AIError missingAddress();

    static QString rawValue(Kind kind);
    // Exact comparison: "toolarge" is no kind.
    static std::optional<Kind> kindFromRaw(const QString &raw);

    QString title(Use use = Use::ReelSearch) const;
    QString explanation(Use use = Use::ReelSearch) const;
    // title + ". " + explanation; for a missing address the explanation
    // alone, one sentence that names config.json's "apiURL".
    QString errorDescription(Use use = Use::ReelSearch) const;
    // Automatic AI work waits until the service is reachable again.
    bool pausesAI() const;
    // Seconds until an automatic retry: 120 offline, 300 server, else none.
    std::optional<int> autoRetryDelay(const QDateTime &now) const;

    // None for a status from 200 to 299; otherwise the error of the status
    // with "HTTP <status> <first 2000 bytes of the body, lossy UTF-8>".
    static std::optional<AIError> fromStatus(int status, const QByteArray &data);
    // A network failure by its URL-loading error code (-1009 "not
    // connected", -1001 "timed out", …): the seven codes of an unreachable
    // network are `Offline`, every other one `Server`.
    static AIError fromURLErrorCode(int code, const QString &details);
};

// A result or the AI error that took its place.
template <typename T> using AIResult = std::variant<T, AIError>;
