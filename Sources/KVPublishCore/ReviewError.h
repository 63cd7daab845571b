#pragma once

// Why a review operation was refused. It carries no text: the review store
// and the post cards word it for the user.
enum class ReviewError {
    alreadyScheduled, // the item has a live post in Buffer
    nothingToUndo,    // the item is still pending
};
