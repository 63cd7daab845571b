#include "Views/ViewImages.h"

#include "Views/SymbolImageProvider.h"
#include "Views/ThumbnailImageProvider.h"

#include <QQmlEngine>

namespace ViewImages {

void install(QQmlEngine &engine, const RecordingStore *store)
{
    engine.removeImageProvider(QStringLiteral("symbol"));
    engine.removeImageProvider(QStringLiteral("thumbs"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("thumbs"), new ThumbnailImageProvider(store));
}

} // namespace ViewImages
