#include "Views/Review/IdeaSummary.h"

#include "Views/Shared/PostCardRules.h"

IdeaSummary::IdeaSummary(QObject *parent) : QObject(parent) {}

IdeaSummary *IdeaSummary::create(QQmlEngine *, QJSEngine *)
{
    return new IdeaSummary;
}

QString IdeaSummary::text(bool reel, int posts) const
{
    return PostCardRules::headingSummary(reel, posts);
}
