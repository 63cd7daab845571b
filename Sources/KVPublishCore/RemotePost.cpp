#include "RemotePost.h"

bool RemotePost::isDraft() const
{
    return status == u"draft";
}

bool RemotePost::isSent() const
{
    return status == u"sent" || status == u"published";
}

bool RemotePost::isError() const
{
    return status == u"error" || status == u"failed";
}

bool RemotePost::isQueued() const
{
    return status == u"scheduled" || status == u"sending" || status == u"needs_approval" || status == u"pending";
}
