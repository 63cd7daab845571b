#pragma once

#include <QtCore/QString>

#include <optional>

// An error as a media or system library reports it: where it comes from
// (domain), its number, a readable description, and optionally the lower-level
// error that caused it. This is what log lines describe; the user sees a
// RecorderError instead.
struct PlatformError
{
    struct Underlying
    {
        QString domain;
        qint64 code = 0;

        friend bool operator==(const Underlying &, const Underlying &) = default;
    };

    QString domain;
    qint64 code = 0;
    QString description;
    std::optional<Underlying> underlying;

    // A libav error code (a negative AVERROR value). Codes that wrap a POSIX
    // errno carry it as the underlying error of domain "errno".
    static PlatformError fromLibav(int averror);

    // The disk had no room for what was written (ENOSPC beneath it).
    bool isNoSpace() const;

    friend bool operator==(const PlatformError &, const PlatformError &) = default;
};
