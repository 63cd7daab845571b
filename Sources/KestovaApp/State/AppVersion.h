#pragma once

#include <QString>

// The running application's version: reported to the maker's services,
// compared with the release manifest's, shown in support texts.
namespace AppVersion {

// The build's short version text; "0.0.0" when the build named none.
QString current();

} // namespace AppVersion
