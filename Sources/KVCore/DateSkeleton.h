#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Dates written from a locale skeleton ("EEEdMMM", "EEEdMMMHHmm"): the
// fields named, in the order and with the punctuation that `locale` uses
// for them.
namespace DateSkeleton {

QString format(const QDateTime &moment, const QString &skeleton, const QTimeZone &zone = QTimeZone::systemTimeZone(),
               const QLocale &locale = QLocale());

} // namespace DateSkeleton
