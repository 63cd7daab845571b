#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <functional>

// Opens the content application from the recorder. It is asked over the
// session bus first, by its application id through the
// org.freedesktop.Application interface: a running one comes forward, and
// the bus starts one that is installed as an activatable service. When the
// bus has no answer, its executable is started, from beside the recorder's
// own or from the search path; when there is none, the caller hears of it.
class ContentAppLauncher
{
public:
    static constexpr char16_t applicationId[] = u"com.veltrano.kestovacontent";
    static constexpr char16_t objectPath[] = u"/com/veltrano/kestovacontent";
    static constexpr char16_t executableName[] = u"kestova";

    // `searchPaths` empty: the PATH of the environment.
    ContentAppLauncher(QDBusConnection bus, QString programFolder, QStringList searchPaths = {});
    // The session bus and the running program's folder.
    static ContentAppLauncher forThisProgram();

    // Returns at once; the bus's answer and any start follow on the event
    // loop. `notInstalled`, when given, is called on the main thread when
    // neither the bus nor the file system has a content application.
    void open(std::function<void()> notInstalled = {}) const;

    // The content application's executable, empty when there is none.
    QString executable() const;

private:
    QDBusConnection m_bus;
    QString m_programFolder;
    QStringList m_searchPaths;
};
