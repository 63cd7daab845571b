#include "Views/Brand/ViewImages.h"

#include "Views/Brand/PostImageProvider.h"
#include "Views/Brand/PreviewImageProvider.h"
#include "Views/Brand/ReelPosterProvider.h"
#include "Views/Brand/SymbolImageProvider.h"
#include "Views/Brand/ThumbnailImageProvider.h"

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
