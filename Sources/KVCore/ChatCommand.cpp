#include "ChatCommand.h"

#include <array>

namespace ChatCommand {

namespace {

bool blanksOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

bool isRediscover(const QString &text)
{
    return text.trimmed() == QStringLiteral("REPROCESS");
}

bool isSearch(const QString &text)
{
    if (isRediscover(text))
        return true;
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QStringLiteral("Recording ")) &&
           trimmed.contains(QStringLiteral("Analyze for new reels."));
}

bool asksForReels(const QString &text)
{
    static const std::array<QString, 8> words{
        QStringLiteral("reel"), QStringLiteral("clip"), QStringLiteral("moment"), QStringLiteral("short"),
        QStringLiteral("find"), QStringLiteral("more"), QStringLiteral("video"),  QStringLiteral("hook"),
    };
    const QString lower = text.toLower();
    for (const QString &word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

Kind of(const QString &text)
{
    if (blanksOnly(text))
        return Kind::Nothing;
    if (isRediscover(text))
        return Kind::Rediscover;
    if (isSearch(text))
        return Kind::AnalysisRequest;
    if (asksForReels(text))
        return Kind::FreeRequest;
    return Kind::None;
}

QString analysisRequest(const QString &fileName, const QString &stem)
{
    return QStringLiteral("Recording ") + fileName + QStringLiteral(". Analyze for new reels. ") +
           QStringLiteral("The transcript is ready in jobs/") + stem +
           QStringLiteral("/ — use it, don't transcribe again.");
}

QString fixedAnswer()
{
    return QStringLiteral("I can only discover content now. Try \"discover more content about pricing\", or use the "
                          "buttons to render, schedule or change settings.");
}

} // namespace ChatCommand
