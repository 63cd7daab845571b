#pragma once

#include <QString>

// Clip ids as every reader compares them. The pipeline writes reel files and
// spec entries under upper-cased ids while the shortlist keeps the id as the
// search wrote it, so two ids name one clip when their normal forms match.
namespace ClipID {

// Blanks and tabs trimmed at both ends, upper-cased.
QString normalized(const QString &id);

// Ids become file names and command-line arguments: 1 to 32 characters of
// A–Z, a–z, 0–9 and "-", not starting with "-". "_" is left out because it
// separates the id from the slug in a reel key.
bool isSafe(const QString &id);

// Two ids that name the same clip.
bool same(const QString &a, const QString &b);

} // namespace ClipID
