#pragma once

#include <QString>

// What a text typed into a recording's chat asks for. Pure rules; the
// Model acts on the answer.
namespace ChatCommand {

enum class Kind {
    Nothing,         // only blanks and tabs: the text is ignored
    Rediscover,      // "REPROCESS": search again, clips already found included
    AnalysisRequest, // "Recording … Analyze for new reels.": search for new clips
    FreeRequest,     // asks for reels in the user's words: the text is the instruction
    None,            // no command: the fixed answer
};

// Decides in that order. Only blanks and tabs count as empty (a text of line
// breaks goes on to the checks); the search commands are tested on the text
// trimmed of all white space.
Kind of(const QString &text);

// "REPROCESS", or a text beginning "Recording " that says "Analyze for new
// reels.", both after trimming white space and line breaks.
bool isSearch(const QString &text);
bool isRediscover(const QString &text);

// The lower-cased text contains "reel", "clip", "moment", "short", "find",
// "more", "video" or "hook".
bool asksForReels(const QString &text);

// What "Discover content" sends for a recording whose media file is
// `fileName` (with its extension).
QString analysisRequest(const QString &fileName, const QString &stem);

// The answer to a text that is no command.
QString fixedAnswer();

} // namespace ChatCommand
