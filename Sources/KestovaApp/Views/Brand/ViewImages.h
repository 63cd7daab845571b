#pragma once

#include <QString>

class QQmlEngine;
class RecordingStore;

// The image providers every engine that shows the views needs, installed in
// one place: `image://symbol/…` (SymbolImageProvider), `image://thumbs/…`
// (ThumbnailImageProvider over `recordings`), `image://postimages/…`
// (PostImageProvider over `workspace`), `image://reelposter/…`
// (ReelPosterProvider over the posters' cache folder `posters`), and
// `image://lookstill/…` and `image://postsample/…` (PreviewImageProvider
// over `workspace`'s .previews folder). A source left empty gives that
// provider nothing to show (no file is read for it).
// Installing again replaces the earlier ones.
namespace ViewImages {

struct Sources
{
    const RecordingStore *recordings = nullptr;
    QString workspace{};
    QString posters{};
};

void install(QQmlEngine &engine, const Sources &sources);

} // namespace ViewImages
