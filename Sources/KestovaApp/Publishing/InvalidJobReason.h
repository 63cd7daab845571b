#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Why a publish job was refused. The raw text is what a result file's
// "reason" holds.
enum class InvalidJobReason {
    notJSONObject,
    unknownField,
    badVideo,
    badCaption,
    badWhen,
    badDraft,
    badChannels,
    noChannels,
    badSettings,
    noFreeSlot,
    noFreeSlotTemporary,
    whenBeyondTemporaryHosting,
};

QString rawValue(InvalidJobReason reason);

// The reason of a raw text; nothing for any other text.
std::optional<InvalidJobReason> invalidJobReason(QStringView raw);
