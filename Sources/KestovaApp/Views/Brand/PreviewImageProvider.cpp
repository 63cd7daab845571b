#include "Views/Brand/PreviewImageProvider.h"

#include "Rendering/LookPreviews.h"
#include "Views/Brand/ReelPosterProvider.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>

PreviewImageProvider::PreviewImageProvider(const QString &workspace, Kind kind)
    : QQuickImageProvider(QQuickImageProvider::Image), m_workspace(workspace), m_kind(kind)
{
}

QImage PreviewImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    static const QRegularExpression sampleName(QStringLiteral("\\Apost-[a-z_]+-1080x(1350|1080)-[0-9a-f]{12}\\z"));
    const qsizetype question = id.indexOf(u'?');
    const QString key = id.left(question);
    const QUrlQuery query(question >= 0 ? id.mid(question + 1) : QString());
    const double radius = std::max(0.0, query.queryItemValue(QStringLiteral("r")).toDouble());
    const bool still = m_kind == Kind::LookStill;
    const QString name = key + (still ? QStringLiteral(".jpg") : QStringLiteral(".png"));
    const bool known = still ? LookPreviews::isStillName(name) : sampleName.match(key).hasMatch();

    QImage result;
    QImage source;
    const QString path = m_workspace + QStringLiteral("/.previews/") + name;
    if (!m_workspace.isEmpty() && known && QFileInfo(path).isFile() && source.load(path)) {
        const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : source.size();
        result = ReelPosterProvider::shape(source, target, radius, false);
    }
    if (size)
        *size = result.size();
    return result;
}
