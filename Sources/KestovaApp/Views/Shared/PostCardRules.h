#pragma once

#include "Publishing/PublishJob.h"

#include "ContentIdeas.h"
#include "Lifecycle.h"
#include "ReelEntry.h"
#include "SocialPost.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a post card shows and allows, decided from plain values: the status
// pill, the length counters, the channel chips, which controls are enabled,
// the image templates on offer, and the idea headings of the posts list.
// Pure: reads no file, safe on any thread.
namespace PostCardRules {

// --- Header and status --------------------------------------------------

// "<id> · <type label>".
QString headerLine(const SocialPost &post);
// The post as a member of a content idea; `imageFileExists` tells whether
// its picture is on disk.
ContentIdeas::Post contentItem(const SocialPost &post, bool imageFileExists);

// "Proposed", "Rejected", or for an approved post its place in Buffer:
// "Posted", "Failed", "Scheduled", "Draft in Buffer" or "Approved".
QString pillText(SocialPost::Status status, const ReelEntry &entry, const Lifecycle &lifecycle);

// --- Editor and counters ------------------------------------------------

// The editor's four fields.
struct Fields
{
    QString hook{};
    QString body{};
    QString cta{};
    QString xText{};

    bool operator==(const Fields &) const = default;
};

// The fields an Edit starts from (an absent value is empty).
Fields fieldsOf(const SocialPost &post);
// The post as the editor would save it: the fields as typed, an empty call
// to action or X text absent (blanks are not empty).
SocialPost draft(const SocialPost &post, const Fields &fields);

struct Counter
{
    enum class Tone { faint, gold, red };

    QString label{};
    qsizetype count = 0;
    qsizetype limit = 0;
    std::optional<qsizetype> guide{};
    Tone tone = Tone::faint;
    QString text{};    // "LinkedIn 1412/1300"
    QString tooltip{}; // empty when within the guide

    bool operator==(const Counter &) const = default;
};

Counter counter(const QString &label, qsizetype count, qsizetype limit, std::optional<qsizetype> guide);
// LinkedIn, X and Threads, counted in user-perceived characters of the
// draft's full text (X: its X text when that is not empty).
QList<Counter> counters(const SocialPost &draft);

// --- Channels -----------------------------------------------------------

// The card's targets: the saved channels taking the post's kind, narrowed
// to its own channel list.
QStringList targets(const SocialPost &post, const QList<PublishJob::Channel> &saved);

struct ChannelChip
{
    QString id{};
    QString name{};
    bool on = false;
    bool enabled = true;
    QString tooltip{};

    bool operator==(const ChannelChip &) const = default;
};

struct ChannelRow
{
    QString note{}; // shown instead of chips when no channel takes the post
    QList<ChannelChip> chips{};

    bool operator==(const ChannelRow &) const = default;
};

// `live`: the post has a live post in Buffer, which holds every chip.
ChannelRow channelRow(const SocialPost &post, const QList<PublishJob::Channel> &saved, bool live);

// The channel list a click on `channel` stores: the post's own list (or
// the targets when it has none) with `channel` removed everywhere, or
// appended when it was not there.
QStringList toggled(const SocialPost &post, const QStringList &targets, const QString &channel);

// --- Controls -----------------------------------------------------------

struct Enabling
{
    bool approveShown = true;
    bool approveEnabled = true;
    bool undoShown = false;
    bool undoEnabled = true;
    bool editEnabled = true;
    QString rewriteLabel{}; // "Rewrite with AI" or "Rewriting…"
    bool rewriteEnabled = true;
    bool imageEnabled = true;
    bool rejectShown = true;
    bool rejectEnabled = true;

    bool operator==(const Enabling &) const = default;
};

// `busy` is "rewrite", "image" or empty; `inBuffer` the ledger entry has a
// live post.
Enabling enabling(SocialPost::Status status, const QString &busy, bool noTargets, bool inBuffer, bool editing);

// --- Image templates ----------------------------------------------------

// The menu label of a template raw value ("Quote card"); the raw value
// itself when it names none.
QString templateLabel(const QString &raw);
// All eight in order, without the face templates on an audio-only
// recording that has no brand photo.
QStringList offeredTemplates(bool audioOnly, bool hasBrandPhoto);
// settings.json holds a non-empty string under "brandPhoto".
bool hasBrandPhoto(const QByteArray &settingsJson);

struct MenuItem
{
    QString raw{};
    QString title{}; // the label, after "✓ " for the post's own template

    bool operator==(const MenuItem &) const = default;
};

QList<MenuItem> imageMenu(const SocialPost &post, bool audioOnly, bool hasBrandPhoto);

// --- Ideas --------------------------------------------------------------

struct Heading
{
    QString title{};
    bool reel = false;
    int posts = 0;

    bool operator==(const Heading &) const = default;
};

// The heading an idea shows, or none (a post standing alone).
std::optional<Heading> heading(const ContentIdeas::Idea &idea);
// "Reel + 2 posts", "1 post", "Reel"; empty for no reel and no posts.
QString headingSummary(bool reel, int posts);

} // namespace PostCardRules
