#pragma once

#include "Rendering/BrandLook.h"
#include "Views/VideoStyle/ImagePostsGalleryModel.h"
#include "Views/VideoStyle/LookGridModel.h"
#include "Views/VideoStyle/TemplateEditorModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ImagePostPreviews;
class LookPreviews;
class TemplateLibrary;
class VideoStyleModel;

// The video style screen, as the sheet, the wizard's step and the settings
// page each show it: the looks of the active pool, the template editor on a
// copy, the image-post gallery, the cold open and the cutting rules. Each
// screen owns its own style model and template library, made when it is
// shown and dropped with it; screens share only the workspace's files and
// the two preview caches. Main thread.
class VideoStyleScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LookGridModel *looks READ looks CONSTANT)
    Q_PROPERTY(ImagePostsGalleryModel *gallery READ gallery CONSTANT)
    Q_PROPERTY(QVariant brand READ brandValue CONSTANT)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY poolChanged)
    Q_PROPERTY(QString activeText READ activeText NOTIFY poolChanged)
    Q_PROPERTY(QString poolSummary READ poolSummary NOTIFY poolChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QString unreadableLooks READ unreadableLooks NOTIFY poolChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool coldOpen READ coldOpen WRITE setColdOpen NOTIFY coldOpenChanged)
    Q_PROPERTY(QString rules READ rules WRITE setRules NOTIFY rulesChanged)
    Q_PROPERTY(bool rulesEdited READ rulesEdited NOTIFY rulesChanged)
    Q_PROPERTY(TemplateEditorModel *editor READ editor NOTIFY editorChanged)

public:
    static inline const QString lastActiveNotice = QStringLiteral("Keep at least one template active.");

    struct Services
    {
        std::optional<QString> bundle;
        LookPreviews *lookPreviews = nullptr;
        ImagePostPreviews *imagePreviews = nullptr;
        ImagePostsGalleryModel::Save saveImagePosts{};
    };

    // The program's caches and bundle.
    explicit VideoStyleScreenModel(QObject *parent = nullptr);
    VideoStyleScreenModel(const Services &services, QObject *parent = nullptr);
    ~VideoStyleScreenModel() override;

    LookGridModel *looks() { return m_looks.get(); }
    ImagePostsGalleryModel *gallery() { return m_gallery.get(); }
    QVariant brandValue() const { return QVariant::fromValue(m_brand); }
    TemplateLibrary &library() { return *m_library; }
    VideoStyleModel &style() { return *m_style; }

    // The looks of the pool that reels can use: a custom look whose file
    // doesn't read keeps its place but is not counted.
    int activeCount() const;
    QString activeText() const;
    // "1 active — every reel uses it", else "<n> active — reels mix between them".
    QString poolSummary() const;
    // Names the custom looks whose files don't read; empty when none.
    QString unreadableLooks() const;
    QString notice() const { return m_notice; }
    // The style model's last error first, else the library's.
    QString errorText() const;
    bool coldOpen() const;
    void setColdOpen(bool on);
    QString rules() const;
    void setRules(const QString &rules);
    bool rulesEdited() const;
    TemplateEditorModel *editor() const { return m_editor; }

    // A click on a look's poster: in or out of the active pool.
    Q_INVOKABLE void toggle(int row);
    // The pencil: the editor on a new copy of a built-in look, or on the
    // custom look itself.
    Q_INVOKABLE void customise(int row);
    // The editor sheet closed, whatever closed it.
    Q_INVOKABLE void closeEditor();
    // At once, without asking: the default style and rules, the default pool.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void saveRules();
    Q_INVOKABLE void revertRules();

Q_SIGNALS:
    void poolChanged();
    void noticeChanged();
    void errorTextChanged();
    void coldOpenChanged();
    void rulesChanged();
    void editorChanged();

private:
    void setNotice(const QString &notice);

    std::optional<QString> m_bundle;
    BrandLook m_brand;
    std::unique_ptr<VideoStyleModel> m_style;
    std::unique_ptr<TemplateLibrary> m_library;
    std::unique_ptr<LookGridModel> m_looks;
    std::unique_ptr<ImagePostsGalleryModel> m_gallery;
    QString m_notice;
    QPointer<TemplateEditorModel> m_editor;
};
