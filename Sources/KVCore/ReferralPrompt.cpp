#include "ReferralPrompt.h"

#include "Graphemes.h"

#include <QRegularExpression>

namespace ReferralPrompt {

namespace {

// Unicode space separators, the tab, line feed to carriage return, next
// line, and the line and paragraph separators.
bool isTrimmed(QChar c)
{
    const char16_t u = c.unicode();
    return c.category() == QChar::Separator_Space || u == u'\t' || (u >= 0x0A && u <= 0x0D) || u == 0x85 ||
           u == 0x2028 || u == 0x2029;
}

bool isSpaceOrTab(QChar c)
{
    return c.category() == QChar::Separator_Space || c == u'\t';
}

QString trimmed(const QString &text, bool (*trims)(QChar))
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trims(text.at(start)))
        ++start;
    while (end > start && trims(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The Unicode White_Space property.
bool isWhiteSpace(char32_t u)
{
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

} // namespace

bool shouldShow(const Input &input)
{
    if (!input.onboardingComplete || input.shownThisSession || !input.firstSignInAt)
        return false;
    if (input.firstSignInAt->msecsTo(input.now) < qint64(minAgeSeconds * 1000))
        return false;
    std::optional<QDateTime> last = input.lastPromptedLocal;
    if (input.lastPromptedServer && (!last || *input.lastPromptedServer > *last))
        last = input.lastPromptedServer;
    if (!last)
        return true;
    return last->msecsTo(input.now) >= qint64(intervalSeconds * 1000);
}

QStringList split(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n\\r\\t ]"));
    QStringList kept;
    QStringList lowered;
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString entry = trimmed(piece, isTrimmed);
        if (entry.isEmpty() || lowered.contains(entry.toLower()))
            continue;
        kept.append(entry);
        lowered.append(entry.toLower());
    }
    return kept;
}

bool isValidEmail(const QString &entry)
{
    const QStringList parts = entry.split(u'@');
    if (parts.size() != 2 || parts.at(0).isEmpty())
        return false;
    if (KVSupport::Graphemes::count(entry) > 254)
        return false;
    const QString &domain = parts.at(1);
    if (!domain.contains(u'.') || domain.startsWith(u'.') || domain.endsWith(u'.') || domain.contains(u".."))
        return false;
    const QList<uint> codePoints = entry.toUcs4();
    return std::none_of(codePoints.begin(), codePoints.end(), [](uint u) { return isWhiteSpace(u); });
}

Check check(const QString &text)
{
    const QStringList entries = split(text);
    if (entries.isEmpty())
        return {};
    if (entries.size() > maxPerSend)
        return Check{.kind = Check::Kind::TooMany, .count = int(entries.size()), .entries = {}};
    QStringList invalid;
    for (const QString &entry : entries) {
        if (!isValidEmail(entry))
            invalid.append(entry);
    }
    if (!invalid.isEmpty())
        return Check{.kind = Check::Kind::Invalid, .count = int(invalid.size()), .entries = invalid};
    return Check{.kind = Check::Kind::Ok, .count = int(entries.size()), .entries = entries};
}

QString cleanNote(const QString &note)
{
    QString line = note;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    return KVSupport::Graphemes::left(trimmed(line, isSpaceOrTab), noteMaxCharacters);
}

QString label(const QString &code)
{
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("sent"), QStringLiteral("Sent")},
        {QStringLiteral("already_customer"), QStringLiteral("Already a customer")},
        {QStringLiteral("already_invited"), QStringLiteral("Already invited")},
        {QStringLiteral("invalid"), QStringLiteral("Not a valid address")},
        {QStringLiteral("self"), QStringLiteral("That's your own address")},
        {QStringLiteral("unsubscribed"), QStringLiteral("Opted out of our emails")},
        {QStringLiteral("monthly_limit"), QStringLiteral("Monthly limit reached (30)")},
        {QStringLiteral("try_later"), QStringLiteral("Not sent, try again later")},
    };
    for (const auto &[known, text] : labels) {
        if (code == known)
            return text;
    }
    return QStringLiteral("Not sent");
}

} // namespace ReferralPrompt
