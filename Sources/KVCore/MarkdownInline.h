#pragma once

#include <QList>
#include <QString>

namespace Markdown {

// A stretch of a block's text in one style.
struct InlineRun
{
    QString text{};
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    QString link{}; // the destination as written; empty outside links

    bool operator==(const InlineRun &) const = default;
};

// The inline Markdown of one block's text: emphasis and strong emphasis by
// CommonMark's delimiter rules for "*" and "_", code spans, inline links
// (images read as links to the picture), autolinks and backslash escapes.
// Everything else (raw HTML, entities, reference links) stays as typed,
// and line breaks are kept. Never fails; unbalanced markup leaves its
// marks as text. Neighbouring runs of one style are merged.
QList<InlineRun> inlineRuns(const QString &text);

// Whether a link's destination may be opened: http, https and mailto only.
bool isOpenableLink(const QString &destination);

} // namespace Markdown
