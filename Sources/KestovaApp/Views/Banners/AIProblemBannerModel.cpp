#include "Views/Banners/AIProblemBannerModel.h"

#include "Clips/AIHealth.h"

AIProblemBannerModel::AIProblemBannerModel(AIError error, AIHealth *health, std::function<void()> retry,
                                           QObject *parent)
    : QObject(parent), m_error(std::move(error)), m_health(health), m_retry(std::move(retry))
{
}

void AIProblemBannerModel::setError(const AIError &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

QString AIProblemBannerModel::symbolName(AIError::Kind kind)
{
    switch (kind) {
    case AIError::Kind::Offline:
        return QStringLiteral("wifi.slash");
    case AIError::Kind::Server:
        return QStringLiteral("cloud.bolt");
    case AIError::Kind::TooLarge:
        return QStringLiteral("doc.badge.ellipsis");
    case AIError::Kind::Other:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

QUrl AIProblemBannerModel::symbol() const
{
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/symbols/%1.svg").arg(symbolName(m_error.kind)));
}

void AIProblemBannerModel::tryAgain()
{
    if (m_retry)
        m_retry();
    else if (m_health)
        m_health->retry();
}

void AIProblemBannerModel::copyDetails()
{
    if (m_health)
        m_health->copyDetails(m_error);
}
