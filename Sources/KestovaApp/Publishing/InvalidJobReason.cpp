#include "Publishing/InvalidJobReason.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<InvalidJobReason, QStringView>, 12> &table()
{
    static const std::array<std::pair<InvalidJobReason, QStringView>, 12> reasons{{
        {InvalidJobReason::notJSONObject, u"not_json_object"},
        {InvalidJobReason::unknownField, u"unknown_field"},
        {InvalidJobReason::badVideo, u"video_must_be_mp4_in_output"},
        {InvalidJobReason::badCaption, u"caption_missing_or_too_long"},
        {InvalidJobReason::badWhen, u"when_must_be_auto_or_iso_within_window"},
        {InvalidJobReason::badDraft, u"draft_must_be_bool"},
        {InvalidJobReason::badChannels, u"channels_must_be_configured_ids"},
        {InvalidJobReason::noChannels, u"no_channels_configured"},
        {InvalidJobReason::badSettings, u"settings_json_invalid"},
        {InvalidJobReason::noFreeSlot, u"no_free_slot_within_13_days"},
        {InvalidJobReason::noFreeSlotTemporary, u"no_free_slot_within_60_hours"},
        {InvalidJobReason::whenBeyondTemporaryHosting, u"when_beyond_60_hours_temporary_hosting"},
    }};
    return reasons;
}

} // namespace

QString rawValue(InvalidJobReason reason)
{
    for (const auto &[value, raw] : table()) {
        if (value == reason)
            return raw.toString();
    }
    return {};
}

std::optional<InvalidJobReason> invalidJobReason(QStringView raw)
{
    for (const auto &[value, text] : table()) {
        if (text == raw)
            return value;
    }
    return std::nullopt;
}
