#pragma once

#include <QString>

namespace Updates {

// The running application's short version text, the build's project
// version; "0.0.0" when the build named none.
QString currentVersion();

} // namespace Updates
