#include "MarkdownInline.h"

#include <QUrl>

#include <array>
#include <list>
#include <optional>

// The inline part of CommonMark, reduced to what a chat reply uses. It
// follows the reference algorithm: text, delimiter runs and brackets become
// a list of nodes, a closing bracket followed by a destination turns the
// nodes since its opener into a link, and the delimiter stack is resolved
// into emphasis by the "process emphasis" procedure (flanking, the rule of
// three, openers bottoms).

namespace Markdown {

namespace {

struct Node
{
    enum class Type { Text, Code, Emphasis, Strong, Link };

    Type type = Type::Text;
    QString text{};        // Text and Code
    QString destination{}; // Link
    std::list<Node> children{};
};
using Nodes = std::list<Node>;
using NodeIt = Nodes::iterator;

struct Delimiter
{
    NodeIt node;   // the text node that holds the run's remaining marks
    int place = 0; // increases along the text
    QChar mark;
    int count = 0;
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
};
using Delimiters = std::list<Delimiter>;
using DelimiterIt = Delimiters::iterator;

struct Bracket
{
    NodeIt node;
    std::optional<DelimiterIt> bottom; // the delimiter below it, none for the stack's start
    bool image = false;
    bool active = true;
};

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// Unicode white space in CommonMark's sense; the start and end of the text
// count as white space too (the caller passes a line feed there).
bool isSpace(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c.category() == QChar::Separator_Space;
}

bool isPunctuation(QChar c)
{
    if (isAsciiPunctuation(c))
        return true;
    switch (c.category()) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

class InlineParser
{
public:
    explicit InlineParser(const QString &text) : m_s(text) {}

    Nodes parse()
    {
        while (m_pos < m_s.size()) {
            const QChar c = m_s.at(m_pos);
            if (c == u'\\')
                backslash();
            else if (c == u'`')
                backticks();
            else if (c == u'*' || c == u'_')
                delimiterRun(c);
            else if (c == u'[')
                openBracket(false);
            else if (c == u'!' && at(m_pos + 1) == u'[')
                openBracket(true);
            else if (c == u']')
                closeBracket();
            else if (c == u'<' && autolink())
                ;
            else
                m_buffer += m_s.at(m_pos++);
        }
        flushText();
        processEmphasis(std::nullopt);
        return std::move(m_nodes);
    }

private:
    QChar at(qsizetype index) const { return index < m_s.size() ? m_s.at(index) : QChar(); }

    void flushText()
    {
        if (m_buffer.isEmpty())
            return;
        m_nodes.push_back({.text = m_buffer});
        m_buffer.clear();
    }

    NodeIt pushText(const QString &text)
    {
        flushText();
        m_nodes.push_back({.text = text});
        return std::prev(m_nodes.end());
    }

    void backslash()
    {
        const QChar next = at(m_pos + 1);
        if (isAsciiPunctuation(next)) {
            m_buffer += next;
            m_pos += 2;
        } else if (next == u'\n') {
            m_buffer += next; // a hard line break: the line break stays
            m_pos += 2;
        } else {
            m_buffer += u'\\';
            ++m_pos;
        }
    }

    qsizetype runLength(qsizetype from, QChar mark) const
    {
        qsizetype end = from;
        while (end < m_s.size() && m_s.at(end) == mark)
            ++end;
        return end - from;
    }

    void backticks()
    {
        const qsizetype length = runLength(m_pos, u'`');
        const qsizetype contentStart = m_pos + length;
        for (qsizetype i = contentStart; i < m_s.size();) {
            if (m_s.at(i) != u'`') {
                ++i;
                continue;
            }
            const qsizetype closing = runLength(i, u'`');
            if (closing == length) {
                QString content = m_s.mid(contentStart, i - contentStart);
                content.replace(u'\n', u' ');
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') &&
                    content.count(u' ') != content.size())
                    content = content.mid(1, content.size() - 2);
                flushText();
                m_nodes.push_back({.type = Node::Type::Code, .text = content});
                m_pos = i + closing;
                return;
            }
            i += closing;
        }
        // No closing run of the same length: the marks are text.
        m_buffer += m_s.mid(m_pos, length);
        m_pos += length;
    }

    void delimiterRun(QChar mark)
    {
        const qsizetype length = runLength(m_pos, mark);
        const QChar before = m_pos > 0 ? m_s.at(m_pos - 1) : QChar(u'\n');
        const QChar after = m_pos + length < m_s.size() ? m_s.at(m_pos + length) : QChar(u'\n');
        const bool leftFlanking =
            !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
        const bool rightFlanking =
            !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
        bool canOpen = leftFlanking;
        bool canClose = rightFlanking;
        if (mark == u'_') {
            canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        const NodeIt node = pushText(m_s.mid(m_pos, length));
        m_pos += length;
        if (canOpen || canClose)
            m_delimiters.push_back({.node = node,
                                    .place = m_places++,
                                    .mark = mark,
                                    .count = int(length),
                                    .original = int(length),
                                    .canOpen = canOpen,
                                    .canClose = canClose});
    }

    void openBracket(bool image)
    {
        const NodeIt node = pushText(image ? QStringLiteral("![") : QStringLiteral("["));
        m_pos += image ? 2 : 1;
        m_brackets.push_back(
            {.node = node,
             .bottom = m_delimiters.empty() ? std::nullopt : std::optional(std::prev(m_delimiters.end())),
             .image = image});
    }

    void closeBracket()
    {
        ++m_pos;
        if (m_brackets.empty()) {
            m_buffer += u']';
            return;
        }
        const Bracket opener = m_brackets.back();
        m_brackets.pop_back();
        std::optional<QString> destination;
        if (opener.active)
            destination = linkDestination();
        if (!destination) {
            m_buffer += u']';
            return;
        }
        flushText();
        processEmphasis(opener.bottom);
        Node link{.type = Node::Type::Link, .destination = *destination};
        link.children.splice(link.children.end(), m_nodes, std::next(opener.node), m_nodes.end());
        m_nodes.erase(opener.node);
        m_nodes.push_back(std::move(link));
        // Links hold no links: the brackets opened before this one are no
        // longer link openers (an image's are).
        if (!opener.image) {
            for (Bracket &earlier : m_brackets) {
                if (!earlier.image)
                    earlier.active = false;
            }
        }
    }

    void skipSpaces(qsizetype &p, bool oneLineBreak) const
    {
        bool lineBreakSeen = false;
        while (p < m_s.size()) {
            const QChar c = m_s.at(p);
            if (c == u' ' || c == u'\t') {
                ++p;
            } else if (c == u'\n' && oneLineBreak && !lineBreakSeen) {
                lineBreakSeen = true;
                ++p;
            } else {
                break;
            }
        }
    }

    // "(destination "title")" at the position; the destination with its
    // escapes resolved, and the position moved past ")". None (and the
    // position unchanged) when the text there is no such thing.
    std::optional<QString> linkDestination()
    {
        if (at(m_pos) != u'(')
            return std::nullopt;
        qsizetype p = m_pos + 1;
        skipSpaces(p, true);
        QString destination;
        if (at(p) == u'<') {
            ++p;
            for (;;) {
                const QChar c = at(p);
                if (p >= m_s.size() || c == u'\n' || c == u'<')
                    return std::nullopt;
                if (c == u'>')
                    break;
                if (c == u'\\' && isAsciiPunctuation(at(p + 1)))
                    ++p;
                destination += m_s.at(p++);
            }
            ++p;
        } else {
            int depth = 0;
            while (p < m_s.size()) {
                const QChar c = m_s.at(p);
                if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
                    break;
                if (c == u'\\' && isAsciiPunctuation(at(p + 1))) {
                    destination += m_s.at(p + 1);
                    p += 2;
                    continue;
                }
                if (c == u'(') {
                    ++depth;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                }
                destination += c;
                ++p;
            }
            if (depth != 0)
                return std::nullopt;
        }
        const qsizetype beforeSpaces = p;
        skipSpaces(p, true);
        const QChar quote = at(p);
        if (p > beforeSpaces && (quote == u'"' || quote == u'\'' || quote == u'(')) {
            const QChar close = quote == u'(' ? QChar(u')') : quote;
            ++p;
            while (p < m_s.size() && m_s.at(p) != close) {
                if (m_s.at(p) == u'\\' && isAsciiPunctuation(at(p + 1)))
                    ++p;
                ++p;
            }
            if (p >= m_s.size())
                return std::nullopt;
            ++p;
            skipSpaces(p, true);
        }
        if (at(p) != u')')
            return std::nullopt;
        m_pos = p + 1;
        return destination;
    }

    // "<scheme:…>" or "<address@domain>" at the position.
    bool autolink()
    {
        const qsizetype start = m_pos + 1;
        const qsizetype close = m_s.indexOf(u'>', start);
        if (close < 0)
            return false;
        const QString inside = m_s.mid(start, close - start);
        for (const QChar c : inside) {
            if (c.unicode() <= 0x20 || c == u'<')
                return false;
        }
        QString destination;
        if (isUriAutolink(inside))
            destination = inside;
        else if (isEmailAutolink(inside))
            destination = QStringLiteral("mailto:") + inside;
        else
            return false;
        flushText();
        Node link{.type = Node::Type::Link, .destination = destination};
        link.children.push_back({.text = inside});
        m_nodes.push_back(std::move(link));
        m_pos = close + 1;
        return true;
    }

    static bool isSchemeCharacter(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
               c == u'.' || c == u'-';
    }

    static bool isUriAutolink(const QString &inside)
    {
        const qsizetype colon = inside.indexOf(u':');
        if (colon < 2 || colon > 32 || !inside.at(0).isLetter() || inside.at(0).unicode() > 0x7F)
            return false;
        for (qsizetype i = 1; i < colon; ++i) {
            if (!isSchemeCharacter(inside.at(i)))
                return false;
        }
        return true;
    }

    static bool isEmailAutolink(const QString &inside)
    {
        const qsizetype at = inside.indexOf(u'@');
        if (at < 1 || at == inside.size() - 1)
            return false;
        static const QString localExtras = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
        for (qsizetype i = 0; i < at; ++i) {
            const QChar c = inside.at(i);
            if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || localExtras.contains(c))))
                return false;
        }
        for (const QString &label : inside.mid(at + 1).split(u'.')) {
            if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
                return false;
            for (const QChar c : label) {
                if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-')))
                    return false;
            }
        }
        return true;
    }

    // Pairs the delimiters above `bottom` into emphasis, innermost and
    // nearest first, then drops them all from the stack.
    void processEmphasis(std::optional<DelimiterIt> bottom)
    {
        const auto above = [&] { return bottom ? std::next(*bottom) : m_delimiters.begin(); };
        // Below which delimiter (by its place in the text) the search for an
        // opener stops, per mark, per whether the closer can also open, and
        // per its original length modulo 3.
        std::array<int, 12> openersBottom;
        openersBottom.fill(-1);
        const auto bottomIndex = [](const Delimiter &closer) {
            return size_t((closer.mark == u'_' ? 6 : 0) + (closer.canOpen ? 3 : 0) + closer.original % 3);
        };

        DelimiterIt closer = above();
        while (closer != m_delimiters.end()) {
            if (!closer->canClose) {
                ++closer;
                continue;
            }
            const size_t index = bottomIndex(*closer);
            const DelimiterIt first = above();
            std::optional<DelimiterIt> opener;
            for (DelimiterIt candidate = closer; candidate != first;) {
                --candidate;
                if (candidate->place <= openersBottom[index])
                    break;
                const bool oddMatch = (closer->canOpen || candidate->canClose) && closer->original % 3 != 0 &&
                                      (candidate->original + closer->original) % 3 == 0;
                if (candidate->mark == closer->mark && candidate->canOpen && !oddMatch) {
                    opener = candidate;
                    break;
                }
            }
            if (!opener) {
                // Nothing below can open for a closer like this one: later
                // searches of its kind stop here.
                openersBottom[index] = closer == first ? -1 : std::prev(closer)->place;
                const DelimiterIt next = std::next(closer);
                if (!closer->canOpen)
                    m_delimiters.erase(closer);
                closer = next;
                continue;
            }

            Delimiter &open = **opener;
            const int used = closer->count >= 2 && open.count >= 2 ? 2 : 1;
            open.count -= used;
            closer->count -= used;
            open.node->text.chop(used);
            closer->node->text.remove(0, used);

            Node emphasis{.type = used == 2 ? Node::Type::Strong : Node::Type::Emphasis};
            emphasis.children.splice(emphasis.children.end(), m_nodes, std::next(open.node), closer->node);
            m_nodes.insert(closer->node, std::move(emphasis));

            m_delimiters.erase(std::next(*opener), closer);
            if (open.count == 0) {
                m_nodes.erase(open.node);
                m_delimiters.erase(*opener);
            }
            if (closer->count == 0) {
                m_nodes.erase(closer->node);
                closer = m_delimiters.erase(closer);
            }
        }
        m_delimiters.erase(above(), m_delimiters.end());
    }

    const QString &m_s;
    qsizetype m_pos = 0;
    QString m_buffer;
    Nodes m_nodes;
    Delimiters m_delimiters;
    int m_places = 0;
    std::list<Bracket> m_brackets;
};

struct Style
{
    bool strong = false;
    bool emphasis = false;
    QString link{};
};

void flatten(const Nodes &nodes, const Style &style, QList<InlineRun> &runs)
{
    for (const Node &node : nodes) {
        if (node.type == Node::Type::Text || node.type == Node::Type::Code) {
            if (node.text.isEmpty())
                continue;
            const InlineRun run{.text = node.text,
                                .strong = style.strong,
                                .emphasis = style.emphasis,
                                .code = node.type == Node::Type::Code,
                                .link = style.link};
            InlineRun *last = runs.isEmpty() ? nullptr : &runs.last();
            if (last && last->strong == run.strong && last->emphasis == run.emphasis && last->code == run.code &&
                last->link == run.link)
                last->text += run.text;
            else
                runs.append(run);
            continue;
        }
        Style inner = style;
        if (node.type == Node::Type::Strong)
            inner.strong = true;
        else if (node.type == Node::Type::Emphasis)
            inner.emphasis = true;
        else
            inner.link = node.destination;
        flatten(node.children, inner, runs);
    }
}

} // namespace

QList<InlineRun> inlineRuns(const QString &text)
{
    QList<InlineRun> runs;
    flatten(InlineParser(text).parse(), {}, runs);
    return runs;
}

bool isOpenableLink(const QString &destination)
{
    const QUrl url(destination.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace Markdown
