#include "Views/VideoStyle/ImagePostsGalleryModel.h"

#include "Ledger/ImagePostPreviews.h"
#include "SocialPost.h"
#include "Views/Shared/PostCardRules.h"

#include <QVariantMap>

ImagePostsGalleryModel::ImagePostsGalleryModel(ImagePostPreviews *previews, ImagePostSettings settings, Save save,
                                               QObject *parent)
    : QAbstractListModel(parent), m_previews(previews), m_settings(std::move(settings)),
      m_save(save ? std::move(save) : Save([](const ImagePostSettings &s) { return s.save(); }))
{
    if (m_previews)
        connect(m_previews, &ImagePostPreviews::versionChanged, this, &ImagePostsGalleryModel::refreshSamples);
}

int ImagePostsGalleryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ImageTemplates::all().size());
}

QVariant ImagePostsGalleryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &raw = ImageTemplates::all().at(index.row());
    switch (role) {
    case TemplateRole:
        return raw;
    case Qt::DisplayRole:
    case NameRole:
        return PostCardRules::templateLabel(raw);
    case OnRole:
        return m_settings.enabled.contains(raw);
    case SampleRole:
        return m_samples.value(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> ImagePostsGalleryModel::roleNames() const
{
    return {{TemplateRole, "template"}, {NameRole, "name"}, {OnRole, "on"}, {SampleRole, "sample"}};
}

QStringList ImagePostsGalleryModel::sizeLabels() const
{
    return {QStringLiteral("4:5 (1080\u00D71350)"), QStringLiteral("Square (1080\u00D71080)")};
}

int ImagePostsGalleryModel::sizeIndex() const
{
    return static_cast<int>(ImagePostSettings::sizes().indexOf(m_settings.size));
}

double ImagePostsGalleryModel::aspect() const
{
    return m_settings.size == u"1080x1080" ? 1.0 : 0.8;
}

QVariantList ImagePostsGalleryModel::kinds() const
{
    QVariantList rows;
    for (const SocialPost::Kind kind : SocialPost::allKinds()) {
        const QString raw = SocialPost::rawValue(kind);
        const QString chosen = m_settings.defaults.value(raw);
        QVariantList choices;
        int current = -1;
        for (const QString &templateName : ImageTemplates::all()) {
            if (!m_settings.enabled.contains(templateName))
                continue;
            if (templateName == chosen)
                current = static_cast<int>(choices.size());
            choices.append(QVariantMap{{QStringLiteral("value"), templateName},
                                       {QStringLiteral("text"), PostCardRules::templateLabel(templateName)}});
        }
        rows.append(QVariantMap{{QStringLiteral("kind"), raw},
                                {QStringLiteral("label"), SocialPost::label(kind)},
                                {QStringLiteral("choices"), choices},
                                {QStringLiteral("currentIndex"), current}});
    }
    return rows;
}

QString ImagePostsGalleryModel::sampleOf(int row)
{
    if (!m_previews)
        return {};
    const std::optional<QString> key = m_previews->sample(ImageTemplates::all().at(row), m_settings.size);
    return key ? QStringLiteral("image://postsample/") + *key : QString();
}

void ImagePostsGalleryModel::request(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_requested.insert(row);
    const QString sample = sampleOf(row);
    if (sample == m_samples.value(row))
        return;
    m_samples.insert(row, sample);
    Q_EMIT dataChanged(index(row), index(row), {SampleRole});
}

void ImagePostsGalleryModel::refreshSamples()
{
    for (int row = 0; row < rowCount(); ++row) {
        if (m_requested.contains(row))
            request(row);
    }
}

void ImagePostsGalleryModel::toggle(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QString &raw = ImageTemplates::all().at(row);
    if (m_settings.enabled.contains(raw))
        m_settings.enabled.removeAll(raw);
    else
        m_settings.enabled.append(raw);
    Q_EMIT dataChanged(index(row), index(row), {OnRole});
    store();
}

void ImagePostsGalleryModel::chooseSize(int index)
{
    if (index < 0 || index >= ImagePostSettings::sizes().size() || index == sizeIndex())
        return;
    m_settings.size = ImagePostSettings::sizes().at(index);
    store();
    refreshSamples();
}

void ImagePostsGalleryModel::chooseDefault(const QString &kind, const QString &templateName)
{
    if (!SocialPost::kindFromRaw(kind) || !ImageTemplates::fromRaw(templateName) ||
        m_settings.defaults.value(kind) == templateName)
        return;
    m_settings.defaults.insert(kind, templateName);
    store();
}

void ImagePostsGalleryModel::store()
{
    Q_EMIT settingsChanged();
    const std::optional<QString> failure = m_save(m_settings);
    const QString error = failure ? QStringLiteral("Couldn't save settings.json: ") + *failure : QString();
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}
