#include "AIError.h"

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype maxBodyBytes = 2000;

} // namespace

QString AIError::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Offline:
        return QStringLiteral("offline");
    case Kind::Server:
        return QStringLiteral("server");
    case Kind::TooLarge:
        return QStringLiteral("tooLarge");
    case Kind::Other:
        break;
    }
    return QStringLiteral("other");
}

std::optional<AIError::Kind> AIError::kindFromRaw(const QString &raw)
{
    for (Kind kind : {Kind::Offline, Kind::Server, Kind::TooLarge, Kind::Other}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

AIError AIError::missingAddress()
{
    return AIError{.kind = Kind::Server, .details = QStringLiteral("no API URL configured"), .noAddress = true};
}

namespace {

struct Words
{
    const char16_t *title;
    const char16_t *explanation;
};

// Each use's words are shown where its controls are: the reel search's on
// the problem banner ("Try again", "Copy details"), the post rewrite's on
// the post card (its "Rewrite with AI" menu and "Edit"), the brand
// interview's in the interview (its answer box and "Start over"; before
// its first question "Start over" only, there being no answer), the
// writing style's on its card ("Rewrite with AI"). None names a button its
// place doesn't have.
Words words(AIError::Use use, AIError::Kind kind)
{
    using Kind = AIError::Kind;
    using Use = AIError::Use;
    switch (use) {
    case Use::ReelSearch:
        break;
    case Use::PostRewrite:
        switch (kind) {
        case Kind::Offline:
            return {u"No internet connection",
                    u"Rewriting a post needs the internet. Check your Wi-Fi, then choose Rewrite with AI again."};
        case Kind::Server:
            return {u"Rewriting posts is busy right now",
                    u"Our server couldn't rewrite the post. Nothing is wrong on your computer, and the post is "
                    u"unchanged. Choose Rewrite with AI again in a minute."};
        case Kind::TooLarge:
            return {u"This post is too long to rewrite",
                    u"The post is larger than one rewrite can take. Shorten it with Edit, then choose Rewrite with AI "
                    u"again."};
        case Kind::Other:
            break;
        }
        return {u"Rewriting the post hit a problem",
                u"Something went wrong while rewriting the post, and it is unchanged. Choose Rewrite with AI again. "
                u"If it keeps happening, contact support."};
    case Use::BrandInterview:
        switch (kind) {
        case Kind::Offline:
            return {u"No internet connection",
                    u"The brand interview needs the internet. Check your Wi-Fi, then type your answer again."};
        case Kind::Server:
            return {u"The brand interview is busy right now",
                    u"Our server couldn't answer. Nothing is wrong on your computer. Type your answer again in a "
                    u"minute."};
        case Kind::TooLarge:
            return {u"This interview is too long to send",
                    u"The conversation is larger than the service takes. Press Start over to begin it again."};
        case Kind::Other:
            break;
        }
        return {u"The brand interview hit a problem",
                u"Something went wrong while asking the next question. Type your answer again. If it keeps "
                u"happening, contact support."};
    case Use::BrandInterviewOpening:
        switch (kind) {
        case Kind::Offline:
            return {u"No internet connection",
                    u"The brand interview needs the internet. Check your Wi-Fi, then press Start over for the first "
                    u"question."};
        case Kind::Server:
            return {u"The brand interview is busy right now",
                    u"Our server couldn't start the interview. Nothing is wrong on your computer. Press Start over in "
                    u"a minute for the first question."};
        case Kind::TooLarge:
            return {u"Your brand profile is too large to send",
                    u"It is larger than the service takes with the interview. Shorten brand.md, then press Start "
                    u"over."};
        case Kind::Other:
            break;
        }
        return {u"The brand interview hit a problem",
                u"Something went wrong while starting the interview. Press Start over to try again. If it keeps "
                u"happening, contact support."};
    case Use::WritingStyle:
        switch (kind) {
        case Kind::Offline:
            return {u"No internet connection",
                    u"Rewriting your writing style needs the internet. Check your Wi-Fi, then press Rewrite with AI "
                    u"again."};
        case Kind::Server:
            return {u"Rewriting your writing style is busy right now",
                    u"Our server couldn't rewrite it. Nothing is wrong on your computer, and your text is unchanged. "
                    u"Press Rewrite with AI again in a minute."};
        case Kind::TooLarge:
            return {u"This writing style is too long to rewrite",
                    u"Your text and example posts are larger than one rewrite can take. Shorten them, then press "
                    u"Rewrite with AI again."};
        case Kind::Other:
            break;
        }
        return {u"Rewriting your writing style hit a problem",
                u"Something went wrong while rewriting your writing style, and your text is unchanged. Press Rewrite "
                u"with AI again. If it keeps happening, contact support."};
    }
    switch (kind) {
    case Kind::Offline:
        return {u"No internet connection",
                u"Finding reels needs the internet. Check your Wi-Fi, then press Try again."};
    case Kind::Server:
        return {u"Reel search is busy right now",
                u"Our server couldn't finish the search. Nothing is wrong on your computer. Try again in a minute."};
    case Kind::TooLarge:
        return {u"This call is too long to search",
                u"The transcript is larger than one search can take. Trim the recording or split it, then try again."};
    case Kind::Other:
        break;
    }
    return {u"Reel search hit a problem",
            u"Something went wrong while searching. Press Try again. If it keeps happening, use Copy details and "
            u"send it to support."};
}

} // namespace

QString AIError::title(Use use) const
{
    if (noAddress)
        return QStringLiteral("Not connected to the Kestova service");
    return QString::fromUtf16(words(use, kind).title);
}

QString AIError::explanation(Use use) const
{
    if (noAddress) {
        QString what;
        switch (use) {
        case Use::ReelSearch:
            what = QStringLiteral("Discovering content");
            break;
        case Use::PostRewrite:
            what = QStringLiteral("Rewriting a post");
            break;
        case Use::BrandInterview:
        case Use::BrandInterviewOpening:
            what = QStringLiteral("The brand interview");
            break;
        case Use::WritingStyle:
            what = QStringLiteral("Rewriting your writing style");
            break;
        }
        return what + QStringLiteral(" needs the Kestova service, and this copy of Kestova has no address for it "
                                     "(\"apiURL\" in the bundle's config.json).");
    }
    return QString::fromUtf16(words(use, kind).explanation);
}

QString AIError::errorDescription(Use use) const
{
    if (noAddress)
        return explanation(use);
    return title(use) + QStringLiteral(". ") + explanation(use);
}

bool AIError::pausesAI() const
{
    return kind == Kind::Offline || kind == Kind::Server;
}

std::optional<int> AIError::autoRetryDelay(const QDateTime &) const
{
    switch (kind) {
    case Kind::Offline:
        return 120;
    case Kind::Server:
        return 300;
    case Kind::TooLarge:
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

std::optional<AIError> AIError::fromStatus(int status, const QByteArray &data)
{
    if (status >= 200 && status <= 299)
        return std::nullopt;
    // Invalid and cut-off sequences become U+FFFD.
    const QString body = QString::fromUtf8(data.left(maxBodyBytes));
    const QString details = QStringLiteral("HTTP ") + QString::number(status) + u' ' + body;
    Kind kind = Kind::Other;
    if (status == 413)
        kind = Kind::TooLarge;
    else if (status == 429 || (status >= 500 && status <= 599))
        kind = Kind::Server;
    else if (status == 0)
        kind = Kind::Offline;
    return AIError{kind, details};
}

AIError AIError::fromURLErrorCode(int code, const QString &details)
{
    static constexpr std::array offlineCodes = {-1009, -1005, -1003, -1004, -1006, -1020, -1018};
    const bool offline = std::find(offlineCodes.begin(), offlineCodes.end(), code) != offlineCodes.end();
    return AIError{offline ? Kind::Offline : Kind::Server,
                   QStringLiteral("URLError ") + QString::number(code) + u' ' + details};
}
