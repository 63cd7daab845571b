#pragma once

#include <QString>

#include <optional>

// The ledger key of a text or image post: the recording's stem, "/post-" and
// the post's id. Reel keys are the stem, "/" and the reel's file name.
namespace PostKey {

struct Parts
{
    QString stem{}; // everything before the key's last "/", slashes included
    QString id{};   // everything after "post-", possibly empty

    bool operator==(const Parts &) const = default;
};

QString make(const QString &stem, const QString &id);

// The stem and id of a post key; nothing for a reel key or a key without "/".
// A last part that ends in ".mp4" (any letter case) names a reel file, even
// one whose name begins with "post-".
std::optional<Parts> parse(const QString &key);

bool isPost(const QString &key);

} // namespace PostKey
