#pragma once

#include "UserDefaults.h"

#include <QSet>
#include <QString>

#include <optional>

// The proposed moments the user removed, kept per recording and shortlist in
// the content application's user defaults under
// "dismissedMoments.<stem>.<createdAt>" as a list of texts. A new shortlist
// of the recording (another createdAt) starts with none; older keys stay.
class DismissedMoments
{
public:
    explicit DismissedMoments(UserDefaults defaults) : m_defaults(std::move(defaults)) {}

    // Missing, or anything but a list of texts, reads as none.
    QSet<QString> load(const QString &stem, const std::optional<QString> &createdAt) const;
    // Replaces the whole stored set.
    void save(const QString &stem, const std::optional<QString> &createdAt, const QSet<QString> &ids);

private:
    UserDefaults m_defaults;
};
