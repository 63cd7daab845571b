#include "State/ReferralCenter.h"

namespace ReferralCenter {

void successMoment() {}

} // namespace ReferralCenter
