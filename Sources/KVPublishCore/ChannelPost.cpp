#include "ChannelPost.h"

QString ChannelPost::statusText(Status status)
{
    switch (status) {
    case Status::draft:
        return QStringLiteral("draft");
    case Status::scheduled:
        return QStringLiteral("scheduled");
    case Status::posted:
        return QStringLiteral("posted");
    case Status::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<ChannelPost::Status> ChannelPost::statusFromText(const QString &text)
{
    for (const Status status : {Status::draft, Status::scheduled, Status::posted, Status::failed}) {
        if (text == statusText(status))
            return status;
    }
    return std::nullopt;
}
