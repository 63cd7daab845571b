#pragma once

// The invitation to share Kestova, offered after a success.
namespace ReferralCenter {

// The moment after a success at which the invitation may be shown; its own
// rules (and the prompt) come with referrals, so for now it shows nothing.
void successMoment();

} // namespace ReferralCenter
