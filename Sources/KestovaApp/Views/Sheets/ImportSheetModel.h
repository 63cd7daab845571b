#pragma once

#include "Library/RecordingImporter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The "Add a video" sheet: the files to import (dropped on the rail or
// chosen in the file dialog), the consent box, and the adding. Files are
// imported one after another off the main thread, each dropped from the list
// once it is in, so that "Add" after a failure imports only the rest. When
// all are in, the recordings are rescanned and the last one selected, and
// `finished` closes the sheet. Closing the sheet does not stop an adding
// under way: the rest of the list is still imported and selected. Main
// thread.
class ImportSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recordings rail")
    Q_PROPERTY(QVariantList files READ files NOTIFY changed) // [{name, audio}]
    Q_PROPERTY(bool consent READ consent WRITE setConsent NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString addTitle READ addTitle NOTIFY changed)
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)

public:
    struct Services
    {
        QString recordingsDir{};
        std::function<QDateTime()> now{}; // the clock when empty
        // Rescans the recordings; `done` runs once the imported files are listed.
        std::function<void(std::function<void()> done)> refresh{};
        std::function<void(const QString &url)> select{};
        RecordingImporter::Hooks hooks{};
    };

    ImportSheetModel(Services services, const QStringList &files, QObject *parent = nullptr);

    const QStringList &paths() const { return m_paths; }
    QVariantList files() const;
    bool consent() const { return m_consent; }
    void setConsent(bool consent);
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString addTitle() const;
    bool addEnabled() const;
    // One filter of the file dialog: the accepted extensions in both cases.
    static QStringList nameFilters();
    // Where the file dialog opens: the user's videos folder (home when it is
    // missing), where a video to add usually is, rather than the dialog's
    // list of recent files.
    static QUrl startFolder();

    // The files chosen in the file dialog, in place of the list: only those
    // that may be imported are kept.
    Q_INVOKABLE void choose(const QList<QUrl> &urls);
    Q_INVOKABLE void add();

Q_SIGNALS:
    void changed();
    // Every file is in: the sheet closes.
    void finished();

private:
    struct Run;
    static void importNext(const std::shared_ptr<Run> &run);
    void imported(const QString &path);
    void failed(const QString &message);

    const Services m_services;
    QStringList m_paths;
    bool m_consent = false;
    bool m_busy = false;
    QString m_error;
};
