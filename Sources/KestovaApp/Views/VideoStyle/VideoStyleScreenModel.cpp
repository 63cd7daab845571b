#include "Views/VideoStyle/VideoStyleScreenModel.h"

#include "Ledger/ImagePostPreviews.h"
#include "Rendering/LookPreviews.h"
#include "Rendering/TemplateLibrary.h"
#include "Rendering/VideoStyleModel.h"
#include "State/Workspace.h"

#include <algorithm>

VideoStyleScreenModel::VideoStyleScreenModel(QObject *parent)
    : VideoStyleScreenModel(Services{.bundle = Workspace::resourceBundle(),
                                     .lookPreviews = LookPreviews::shared(),
                                     .imagePreviews = ImagePostPreviews::shared()},
                            parent)
{
}

VideoStyleScreenModel::VideoStyleScreenModel(const Services &services, QObject *parent)
    : QObject(parent), m_bundle(services.bundle), m_brand(BrandLook::load()),
      m_style(std::make_unique<VideoStyleModel>(services.bundle)),
      m_library(std::make_unique<TemplateLibrary>(services.bundle)),
      m_looks(std::make_unique<LookGridModel>(m_library.get(), services.lookPreviews, m_brand)),
      m_gallery(std::make_unique<ImagePostsGalleryModel>(services.imagePreviews, ImagePostSettings::load(),
                                                         services.saveImagePosts))
{
    connect(m_library.get(), &TemplateLibrary::poolChanged, this, &VideoStyleScreenModel::poolChanged);
    connect(m_library.get(), &TemplateLibrary::templatesChanged, this, &VideoStyleScreenModel::poolChanged);
    connect(m_library.get(), &TemplateLibrary::errorChanged, this, &VideoStyleScreenModel::errorTextChanged);
    connect(m_style.get(), &VideoStyleModel::errorChanged, this, &VideoStyleScreenModel::errorTextChanged);
    connect(m_style.get(), &VideoStyleModel::styleChanged, this, &VideoStyleScreenModel::coldOpenChanged);
    connect(m_style.get(), &VideoStyleModel::rulesChanged, this, &VideoStyleScreenModel::rulesChanged);
    connect(m_style.get(), &VideoStyleModel::savedRulesChanged, this, &VideoStyleScreenModel::rulesChanged);
}

VideoStyleScreenModel::~VideoStyleScreenModel()
{
    delete m_editor.data();
}

int VideoStyleScreenModel::activeCount() const
{
    const QStringList &unreadable = m_library->unreadable();
    const QStringList &pool = m_library->effectivePool();
    return static_cast<int>(
        std::count_if(pool.cbegin(), pool.cend(), [&unreadable](const QString &id) { return !unreadable.contains(id); }));
}

QString VideoStyleScreenModel::unreadableLooks() const
{
    QStringList files;
    for (const QString &id : m_library->unreadable())
        files.append(QStringLiteral("templates/") + id + QStringLiteral(".json"));
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return files.first() + QStringLiteral(" can't be read; fix or remove it. No reel uses this look until it "
                                              "reads, and it keeps its place among the looks that are on.");
    return files.join(QStringLiteral(", ")) +
           QStringLiteral(" can't be read; fix or remove them. No reel uses these looks until they read, and they "
                          "keep their places among the looks that are on.");
}

QString VideoStyleScreenModel::activeText() const
{
    return QString::number(activeCount()) + QStringLiteral(" on");
}

QString VideoStyleScreenModel::poolSummary() const
{
    if (activeCount() == 1)
        return QStringLiteral("1 active \u2014 every reel uses it");
    return QString::number(activeCount()) + QStringLiteral(" active \u2014 reels mix between them");
}

QString VideoStyleScreenModel::errorText() const
{
    return m_style->error().isEmpty() ? m_library->error() : m_style->error();
}

bool VideoStyleScreenModel::coldOpen() const
{
    return m_style->style().coldOpen;
}

void VideoStyleScreenModel::setColdOpen(bool on)
{
    VideoStyle style = m_style->style();
    style.coldOpen = on;
    m_style->setStyle(style);
}

QString VideoStyleScreenModel::rules() const
{
    return m_style->rules();
}

void VideoStyleScreenModel::setRules(const QString &rules)
{
    m_style->setRules(rules);
}

bool VideoStyleScreenModel::rulesEdited() const
{
    return m_style->rules() != m_style->savedRules();
}

void VideoStyleScreenModel::toggle(int row)
{
    if (row < 0 || row >= m_library->templates().size())
        return;
    const auto result = m_library->toggle(m_library->templates().at(row).id);
    setNotice(result == TemplateLibrary::ToggleResult::LastActive ? lastActiveNotice : QString());
}

void VideoStyleScreenModel::customise(int row)
{
    if (row < 0 || row >= m_library->templates().size() || m_editor)
        return;
    const VideoTemplate &look = m_library->templates().at(row);
    std::optional<VideoTemplate> editing = look;
    if (look.builtin) {
        editing = m_library->makeCustom(look.id);
        if (!editing)
            return;
        setNotice({});
    }
    m_editor = new TemplateEditorModel(*editing, m_library.get(), m_brand, this);
    Q_EMIT editorChanged();
}

void VideoStyleScreenModel::closeEditor()
{
    if (!m_editor)
        return;
    TemplateEditorModel *editor = m_editor;
    m_editor.clear();
    Q_EMIT editorChanged();
    editor->deleteLater();
}

void VideoStyleScreenModel::reset()
{
    m_style->resetStyle();
    m_style->setRules(VideoStyleModel::defaultRules(m_bundle));
    m_style->saveRules();
    m_library->load();
    m_library->resetPool();
    setNotice({});
}

void VideoStyleScreenModel::saveRules()
{
    m_style->saveRules();
}

void VideoStyleScreenModel::revertRules()
{
    m_style->setRules(m_style->savedRules());
}

void VideoStyleScreenModel::setNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}
