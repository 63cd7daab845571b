#pragma once

class QQmlEngine;
class RecordingStore;

// The image providers every engine that shows the views needs:
// `image://symbol/…` (SymbolImageProvider) and `image://thumbs/…`
// (ThumbnailImageProvider over `store`, which may be null). Installing again
// replaces the earlier ones.
namespace ViewImages {

void install(QQmlEngine &engine, const RecordingStore *store);

} // namespace ViewImages
