#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of inviting friends: when the invite banner may be shown after
// a success, how a typed list of addresses is cut and judged, how the
// personal note is cleaned and what each per-address outcome reads as.
// Pure: the current time comes in.
namespace ReferralPrompt {

inline constexpr double intervalSeconds = 2'592'000; // 30 days between prompts
inline constexpr double minAgeSeconds = 259'200;     // 3 days after the first sign-in
inline constexpr int maxPerSend = 10;
inline constexpr int noteMaxCharacters = 200;

struct Input
{
    bool onboardingComplete = false;
    std::optional<QDateTime> firstSignInAt{};
    std::optional<QDateTime> lastPromptedLocal{};
    std::optional<QDateTime> lastPromptedServer{};
    bool shownThisSession = false;
    QDateTime now{};

    bool operator==(const Input &) const = default;
};

// The verdict on a typed address list. `entries` holds the failing entries
// for Invalid, all entries for Ok; `count` the number of entries for TooMany.
struct Check
{
    enum class Kind { Empty, TooMany, Invalid, Ok };
    Kind kind = Kind::Empty;
    int count = 0;
    QStringList entries{};

    bool operator==(const Check &) const = default;
};

bool shouldShow(const Input &input);

// Cut at commas, semicolons, line breaks, tabs and spaces; trimmed; later
// repeats (ignoring case) dropped; kept as typed, in order.
QStringList split(const QString &text);
bool isValidEmail(const QString &entry);
Check check(const QString &text);

// One line of at most 200 characters, trimmed of spaces and tabs.
QString cleanNote(const QString &note);

// What the user reads for an outcome code of the account service.
QString label(const QString &code);

} // namespace ReferralPrompt
