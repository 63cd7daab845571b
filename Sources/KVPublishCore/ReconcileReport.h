#pragma once

#include <QStringList>

// What one reconciliation did: a ledger key per channel post it concerns, in
// the order the posts were handled.
struct ReconcileReport
{
    QStringList posted{};         // became posted, confirmed or assumed
    QStringList deleted{};        // removed because Buffer no longer has it
    QStringList failed{};         // Buffer reported it failed
    QStringList deletedPostIDs{}; // Buffer ids of the removed posts

    bool operator==(const ReconcileReport &) const = default;
};
