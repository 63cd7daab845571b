#include "Views/Shared/StatusPill.h"

namespace {

const QString noVideo = QStringLiteral("No video");

} // namespace

std::optional<QString> StatusPill::unavailable(const Recording &recording)
{
    if (recording.offload)
        return QStringLiteral("Offloaded");
    if (recording.videoMissing && !recording.status.callUnderWay())
        return noVideo;
    if (recording.unreadable != Recording::Unreadable::None)
        return Recording::unreadableLabel();
    return std::nullopt;
}

StatusPill StatusPill::of(const Recording::Status &status, const Transcriber::State &transcribe,
                          const std::optional<QString> &unavailable)
{
    using Kind = Recording::Status::Kind;
    using Transcribe = Transcriber::State::Kind;
    // The dot follows recording and transcribing whatever else the pill says.
    const bool dot = status.kind == Kind::Recording || transcribe.kind == Transcribe::Running;
    if (unavailable) {
        const QString label = status.kind == Kind::Rendered
                                  ? *unavailable + QStringLiteral(" · ") + QString::number(status.reelCount)
                                  : *unavailable;
        // Red where something went wrong, faint for a choice (offloaded).
        const bool fault = *unavailable == noVideo || *unavailable == Recording::unreadableLabel();
        return {label, fault ? QStringLiteral("red") : QStringLiteral("faint"), dot};
    }
    switch (transcribe.kind) {
    case Transcribe::Running:
        return {QStringLiteral("Transcribing…"), QStringLiteral("red"), dot};
    case Transcribe::Failed:
        return {QStringLiteral("Transcription failed"), QStringLiteral("red"), dot};
    case Transcribe::Queued:
        return {QStringLiteral("Queued"), QStringLiteral("faint"), dot};
    case Transcribe::Idle:
        break;
    }
    switch (status.kind) {
    case Kind::Rendered:
        return {status.label(), QStringLiteral("gold"), dot};
    // A paused call is red too, without the dot: a fault, and nothing is
    // being recorded.
    case Kind::Recording:
    case Kind::Paused:
        return {status.label(), QStringLiteral("red"), dot};
    case Kind::New:
        return {status.label(), QStringLiteral("faint"), dot};
    case Kind::Transcribed:
        return {status.label(), QStringLiteral("muted"), dot};
    }
    return {status.label(), QStringLiteral("faint"), dot};
}
