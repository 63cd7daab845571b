#include "Publishing/PublishingEndpoints.h"

Q_LOGGING_CATEGORY(lcPublishing, "kestova.publishing")
