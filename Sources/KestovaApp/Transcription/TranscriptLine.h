#pragma once

#include <QList>
#include <QString>

#include <optional>

// One line of jobs/<stem>/call_ts.txt: "[STAMP|SECONDS] text".
struct TranscriptLine
{
    int id = 0;         // the line's index in the file, skipped lines counted
    double seconds = 0; // the bracket's second field
    QString stamp;      // the bracket's first field up to its first "."
    QString text;       // after the bracket, spaces and tabs cut

    bool operator==(const TranscriptLine &) const = default;

    // The lines of the file that parse, in file order; nothing when it
    // cannot be read or is not UTF-8. Any thread.
    static QList<TranscriptLine> load(const QString &path);
    // The same, telling a file that is there but can't be read (not a
    // regular file, no access, not UTF-8) from a missing or empty one:
    // then `error` says why and `lines` is empty. Any thread.
    struct Read
    {
        QList<TranscriptLine> lines;
        std::optional<QString> error;
    };
    static Read read(const QString &path);
    static QList<TranscriptLine> parse(const QString &text);
};
