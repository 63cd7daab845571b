#pragma once

#include "UserDefaults.h"
#include "Views/Sheets/ImportSheetModel.h"
#include "Views/Sheets/OffloadSheetModel.h"
#include "Views/Window/ModelAccess.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Onboarding;
class RecordingListModel;

// The recordings rail: its list (`recordings`), the two automation switches
// kept in the user defaults, the sheets it opens (video style, schedule,
// import with its files, offload with its recordings), the "Setup steps"
// that reopen a wizard step, and the keyboard's moves through the list.
// Main thread.
class SidebarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(RecordingListModel *recordings READ recordings CONSTANT)
    Q_PROPERTY(bool autoTranscribe READ autoTranscribe WRITE setAutoTranscribe NOTIFY switchesChanged)
    Q_PROPERTY(bool autoFindReels READ autoFindReels WRITE setAutoFindReels NOTIFY switchesChanged)
    Q_PROPERTY(QString switchProblem READ switchProblem NOTIFY switchesChanged)
    Q_PROPERTY(bool showVideoStyle READ showVideoStyle WRITE setShowVideoStyle NOTIFY sheetsChanged)
    Q_PROPERTY(bool showSchedule READ showSchedule WRITE setShowSchedule NOTIFY sheetsChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY sheetsChanged)
    Q_PROPERTY(QStringList importFiles READ importFiles NOTIFY sheetsChanged)
    Q_PROPERTY(bool offloading READ offloading NOTIFY sheetsChanged)
    Q_PROPERTY(QStringList offloadTargets READ offloadTargets NOTIFY sheetsChanged)
    Q_PROPERTY(bool bulkOffload READ bulkOffload NOTIFY sheetsChanged)
    Q_PROPERTY(ImportSheetModel *importSheet READ importSheet NOTIFY sheetsChanged)
    Q_PROPERTY(OffloadSheetModel *offloadSheet READ offloadSheet NOTIFY sheetsChanged)
    Q_PROPERTY(QVariantList setupSteps READ setupSteps CONSTANT)

public:
    enum class Move { Up, Down, Home, End };
    Q_ENUM(Move)

    struct Sources
    {
        RecordingListModel *recordings = nullptr; // required
        Onboarding *onboarding = nullptr;         // required
        ModelAccess model;
        UserDefaults defaults{QString()};
        // The recordings whose source video may be offloaded now (URLs).
        std::function<QStringList()> fullyHandled;
        // The models of the two sheets, made for each opening (owned by
        // the rail from then on); none: the sheet has no model.
        std::function<ImportSheetModel *(const QStringList &files)> makeImportSheet{};
        std::function<OffloadSheetModel *(const QStringList &urls, bool bulk)> makeOffloadSheet{};
    };

    explicit SidebarModel(Sources sources, QObject *parent = nullptr);

    RecordingListModel *recordings() const { return m_sources.recordings; }
    bool autoTranscribe() const;
    void setAutoTranscribe(bool on);
    bool autoFindReels() const;
    void setAutoFindReels(bool on);
    // Why the last change of a switch was not saved (the switch shows what
    // is stored); empty once one is.
    QString switchProblem() const { return m_switchProblem; }
    bool showVideoStyle() const { return m_showVideoStyle; }
    void setShowVideoStyle(bool show);
    bool showSchedule() const { return m_showSchedule; }
    void setShowSchedule(bool show);
    bool importing() const { return m_importing; }
    QStringList importFiles() const { return m_importFiles; }
    bool offloading() const { return m_offloading; }
    QStringList offloadTargets() const { return m_offloadTargets; }
    bool bulkOffload() const { return m_bulkOffload; }
    ImportSheetModel *importSheet() const { return m_importSheet; }
    OffloadSheetModel *offloadSheet() const { return m_offloadSheet; }
    // [{step: "updates", title: "Updates"}, …] in the wizard's order.
    QVariantList setupSteps() const;

    // Rescans the recordings folder (Ctrl+R); logs when it starts and when
    // the list shows what it found.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void select(const QString &url);
    // Up/Down/Home/End through the rows shown; with nothing selected Down
    // and Home take the first, Up and End the last.
    Q_INVOKABLE void move(SidebarModel::Move move);
    // "Add video…": the import sheet without files.
    Q_INVOKABLE void addMedia();
    // Dropped files: the ones that may be imported open the import sheet;
    // none, nothing opens. The drop is taken in every case.
    Q_INVOKABLE void drop(const QList<QUrl> &urls);
    Q_INVOKABLE void closeImport();
    // "Offload all fully handled calls…" (possibly none).
    Q_INVOKABLE void offloadAllHandled();
    // "Offload source…" of one recording.
    Q_INVOKABLE void offloadOne(const QString &url);
    Q_INVOKABLE void closeOffload();
    // A "Setup steps" entry: the wizard shows again at that step.
    Q_INVOKABLE void reopenStep(const QString &step);

Q_SIGNALS:
    void switchesChanged();
    void sheetsChanged();

private:
    void setSwitch(const QString &key, bool on, bool before);
    void openImport(const QStringList &files);
    void openOffload(const QStringList &urls, bool bulk);

    Sources m_sources;
    QString m_switchProblem;
    bool m_showVideoStyle = false;
    bool m_showSchedule = false;
    bool m_importing = false;
    QStringList m_importFiles;
    bool m_offloading = false;
    QStringList m_offloadTargets;
    bool m_bulkOffload = false;
    QPointer<ImportSheetModel> m_importSheet;
    QPointer<OffloadSheetModel> m_offloadSheet;
};
