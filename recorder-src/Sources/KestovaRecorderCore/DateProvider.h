#pragma once

#include <QDateTime>

// The recorder's source of the current time; its rules take time through
// one of these or as an argument, so tests can set the clock.
class DateProvider
{
public:
    virtual ~DateProvider() = default;
    virtual QDateTime now() const = 0;
};

// The system clock.
class SystemDateProvider final : public DateProvider
{
public:
    QDateTime now() const override;
};
