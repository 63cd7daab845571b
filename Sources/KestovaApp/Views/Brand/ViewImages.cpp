#include "Views/ViewImages.h"

#include "Views/PostImageProvider.h"
#include "Views/PreviewImageProvider.h"
#include "Views/ReelPosterProvider.h"
#include "Views/SymbolImageProvider.h"
#include "Views/ThumbnailImageProvider.h"

#include <QQmlEngine>

namespace ViewImages {

void install(QQmlEngine &engine, const Sources &sources)
{
    const auto replace = [&engine](const QString &name, QQmlImageProviderBase *provider) {
        engine.removeImageProvider(name);
        engine.addImageProvider(name, provider);
    };
    replace(QStringLiteral("symbol"), new SymbolImageProvider);
    replace(QStringLiteral("thumbs"), new ThumbnailImageProvider(sources.recordings));
    replace(QStringLiteral("postimages"), new PostImageProvider(sources.workspace));
    replace(QStringLiteral("reelposter"), new ReelPosterProvider(sources.posters));
    replace(QStringLiteral("lookstill"),
            new PreviewImageProvider(sources.workspace, PreviewImageProvider::Kind::LookStill));
    replace(QStringLiteral("postsample"),
            new PreviewImageProvider(sources.workspace, PreviewImageProvider::Kind::PostSample));
}

} // namespace ViewImages
