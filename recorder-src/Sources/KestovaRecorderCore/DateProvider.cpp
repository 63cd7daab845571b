#include "DateProvider.h"

QDateTime SystemDateProvider::now() const
{
    return QDateTime::currentDateTime();
}
