// Every view this suite loads offscreen gets the program's image providers,
// as the program's own engine does (without a recordings store: a test that
// shows thumbnails installs them again with its store).
#include "QmlView.h"
#include "Views/ViewImages.h"

namespace {

const bool installed = [] {
    QmlView::setEngineSetup([](QQmlEngine &engine) { ViewImages::install(engine, nullptr); });
    return true;
}();

} // namespace
