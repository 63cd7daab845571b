// Every view this suite loads offscreen gets the program's image providers,
// as the program's own engine does, with nothing to show: a test that shows
// thumbnails, post pictures or posters installs them again with its sources.
#include "QmlView.h"
#include "Views/Brand/ViewImages.h"

namespace {

const bool installed = [] {
    QmlView::setEngineSetup([](QQmlEngine &engine) { ViewImages::install(engine, {}); });
    return true;
}();

} // namespace
