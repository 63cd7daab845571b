#include "Publishing/PostMayExist.h"

#include "Publishing/PublishErrorCode.h"

namespace PostMayExist {

LedgerFile::Outcome record(const QString &stateRoot, const QString &key, const QString &channelID,
                           const std::optional<QString> &draftID, const QDateTime &now)
{
    return LedgerFile::mutate(stateRoot,
                              [&](ReelLedger &ledger) {
                                  const auto entry = ledger.reels.find(key);
                                  if (entry == ledger.reels.end())
                                      return;
                                  entry->posts.insert(channelID, ChannelPost{.postId = draftID,
                                                                             .dueAt = now,
                                                                             .status = ChannelPost::Status::failed,
                                                                             .reason = mayExistSentence,
                                                                             .verified = false,
                                                                             .createdAt = now});
                                  entry->lastError = mayExistSentence;
                              })
        .outcome;
}

} // namespace PostMayExist
