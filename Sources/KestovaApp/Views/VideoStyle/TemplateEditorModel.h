#pragma once

#include "Rendering/BrandLook.h"
#include "Rendering/VideoTemplate.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class TemplateLibrary;
class TemplateEditorModel;

// One control of the template editor: which field of the look it edits, how
// (a picker over a list, a slider over a range, a whole-number slider, a
// toggle or a text field), its value text and when it is enabled.
struct TemplateEditorRow
{
    enum class Kind { Picker, Slider, IntSlider, Toggle, Text };

    Kind kind = Kind::Picker;
    QString label;
    QStringList options{};                   // a picker's raw values
    VideoTemplate::Range range{};            // a slider's bounds, both included
    QString suffix{};                        // a whole-number slider's unit ("px" or none)
    std::function<QString(double)> format{}; // a slider's value text
    std::function<QVariant(const VideoTemplate &)> get;
    std::function<void(VideoTemplate &, const QVariant &)> set;
    std::function<bool(const VideoTemplate &)> enabled{};

    // The text the row shows for the current value of `look`.
    QString valueText(const VideoTemplate &look) const;
};

// The rows of one card of the editor ("Hook box", "Captions", "Title
// label, framing and motion") over the editor's working copy. A change is
// written into the working copy at once; nothing reaches disk.
class TemplateEditorRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the template editor's rows")
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        LabelRole,
        OptionsRole,
        CurrentIndexRole,
        ValueRole,
        FromRole,
        ToRole,
        ValueTextRole,
        EnabledRole,
    };

    TemplateEditorRows(TemplateEditorModel *editor, QString title, std::vector<TemplateEditorRow> rows);

    QString title() const { return m_title; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A picker's option, a slider's value (rounded half away from zero
    // for whole numbers), a toggle's state or a field's text. A disabled row
    // or a value of the wrong kind changes nothing.
    Q_INVOKABLE void setValue(int row, const QVariant &value);

    // Every row again, after the working copy changed.
    void refresh();

private:
    TemplateEditorModel *m_editor;
    QString m_title;
    std::vector<TemplateEditorRow> m_rows;
};

// The template editor sheet: a working copy of one custom look beside its
// live preview. Every control and the hook box's drag change only the copy;
// Save and Delete go through the screen's template library, whose error
// stays shown while the sheet stays open. Main thread.
class TemplateEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video style screen")
    Q_PROPERTY(QVariant look READ lookValue NOTIFY lookChanged)
    // The id the look is saved under (a customised built-in look's copy has
    // its own from the start).
    Q_PROPERTY(QString lookId READ lookId NOTIFY lookChanged)
    Q_PROPERTY(QVariant brand READ brandValue CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY lookChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY lookChanged)
    Q_PROPERTY(bool isSaved READ isSaved NOTIFY savedChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)
    Q_PROPERTY(TemplateEditorRows *hookRows READ hookRows CONSTANT)
    Q_PROPERTY(TemplateEditorRows *captionRows READ captionRows CONSTANT)
    Q_PROPERTY(TemplateEditorRows *motionRows READ motionRows CONSTANT)

public:
    static constexpr double previewWidth = 300;

    TemplateEditorModel(VideoTemplate look, TemplateLibrary *library, BrandLook brand, QObject *parent = nullptr);

    // The display text of an option value: its entry in the table of names,
    // else the value with its first character upper-cased.
    static QString label(const QString &value);
    // A fraction as a whole percentage, halves away from zero ("13%").
    static QString pct(double fraction);
    // "%.1f s" and "%.2f×", halves away from zero.
    static QString seconds(double value);
    static QString strength(double value);
    // A whole number and its unit ("72 px"), or the bare number.
    static QString whole(qint64 value, const QString &suffix);
    // Half away from zero, as the whole-number sliders store.
    static qint64 roundHalfAway(double value);

    const VideoTemplate &look() const { return m_look; }
    void setLook(const VideoTemplate &look);
    QVariant lookValue() const { return QVariant::fromValue(m_look); }
    QString lookId() const { return m_look.id; }
    QVariant brandValue() const { return QVariant::fromValue(m_brand); }
    QString name() const { return m_look.name; }
    void setName(const QString &name);
    QString hint() const;
    // Whether the library holds a look of the copy's id (Delete is offered).
    bool isSaved() const;
    QString saveError() const { return m_saveError; }

    TemplateEditorRows *hookRows() { return &m_hookRows; }
    TemplateEditorRows *captionRows() { return &m_captionRows; }
    TemplateEditorRows *motionRows() { return &m_motionRows; }

    // Save and delete: true when the sheet may close; false with
    // `saveError` set to the library's text.
    Q_INVOKABLE bool save();
    Q_INVOKABLE bool remove();

    // One step of a drag of the hook box in the preview, `width` wide, in
    // its coordinates: the first step keeps the offset from the pointer to
    // the box's centre, and every step puts the centre at the pointer plus
    // that offset, within 5 % to 95 % of the frame. A split hook never moves.
    Q_INVOKABLE void dragHook(QPointF start, QPointF current, double width = previewWidth);
    Q_INVOKABLE void endDrag();

Q_SIGNALS:
    void lookChanged();
    void savedChanged();
    void saveErrorChanged();

private:
    bool finish();

    VideoTemplate m_look;
    QPointer<TemplateLibrary> m_library;
    BrandLook m_brand;
    QString m_saveError;
    std::optional<QPointF> m_grabOffset;
    TemplateEditorRows m_hookRows;
    TemplateEditorRows m_captionRows;
    TemplateEditorRows m_motionRows;
};
