#pragma once

#include "Views/Window/RecordingDetailModel.h"

#include "UserDefaults.h"
#include "Views/Sheets/DeleteRecordingModel.h"
#include "Views/Window/ModelAccess.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Onboarding;
class RecordingStore;
class ReferralCenter;

// The main window's content: which recording's detail shows (by stem, so
// that another recording gets a fresh pane), the recording about to be
// deleted with its sheet, the start of the pipeline and the referral
// centre's test when the content shows, and the window's saved geometry.
// Keeps the selection valid while the recordings change. Main thread.
class MainWindowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString detailStem READ detailStem NOTIFY detailChanged)
    Q_PROPERTY(QString detailUrl READ detailUrl NOTIFY detailChanged)
    // The detail pane's model of the selected recording, made afresh for
    // each stem and deleted with its pane; null when nothing shows.
    Q_PROPERTY(RecordingDetailModel *detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(DeleteRecordingModel *deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(QString recordingsFolder READ recordingsFolder CONSTANT)

public:
    struct Sources
    {
        RecordingStore *store = nullptr;     // required
        Onboarding *onboarding = nullptr;    // required
        ReferralCenter *referrals = nullptr; // required
        ModelAccess model;
        UserDefaults defaults{QString()};
        std::function<QDateTime()> now; // the clock when empty
        // Makes the detail pane's model of a stem; none makes no model.
        std::function<RecordingDetailModel *(const QString &stem)> makeDetail{};
    };

    static constexpr int railWidth = 260;
    static constexpr int minCenter = 520;

    explicit MainWindowModel(Sources sources, QObject *parent = nullptr);

    // The selected recording's stem and URL while it is in the store, else empty.
    QString detailStem() const;
    QString detailUrl() const;
    DeleteRecordingModel *deleting() const { return m_deleting; }
    RecordingDetailModel *detail() const { return m_detail; }
    // The recordings folder as the user knows it ("~/Videos/Kestova").
    QString recordingsFolder() const;

    // Each time the content shows: the referral centre's onboarding test is
    // renewed and the pipeline started (once per process, by the pipeline).
    Q_INVOKABLE void shown();
    // Opens the delete sheet for the recording of that URL (nothing when the
    // store has no such recording).
    Q_INVOKABLE void requestDelete(const QString &url);
    // The same for the selected recording, if any.
    Q_INVOKABLE void deleteSelected();
    // The sheet closed without deleting.
    Q_INVOKABLE void closeDelete();

    // Where the window goes in `available` (the screen's free area, on a
    // screen of `pixelRatio` device pixels a point), as
    // {x, y, width, height, maximized, hasPosition}.
    Q_INVOKABLE QVariantMap restoreGeometry(const QRect &available, bool canPlace, qreal pixelRatio = 1) const;
    // A window's least size on a screen whose free area is `available`:
    // `wanted` where it fits.
    Q_INVOKABLE QSize leastSize(const QRect &available, QSize wanted) const;
    Q_INVOKABLE void saveGeometry(const QRect &frame, bool maximized);

    // The composition root calls this when the Model's selection changes.
    void selectionChanged();

Q_SIGNALS:
    void detailChanged();
    void deletingChanged();

private:
    std::optional<Recording> selectedRecording() const;
    void setDeleting(DeleteRecordingModel *model);
    void makeDetail();
    void deleted(const QString &url);
    QDateTime now() const;

    Sources m_sources;
    QPointer<DeleteRecordingModel> m_deleting;
    QString m_detailStem;
    QPointer<RecordingDetailModel> m_detail;
};
