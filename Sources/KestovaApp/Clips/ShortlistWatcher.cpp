#include "Clips/ShortlistWatcher.h"

#include <QFileInfo>
#include <QTimer>

ShortlistWatcher::ShortlistWatcher(QString stem, QString workspace, ReplacementsHook applyReplacements, QObject *parent,
                                   std::chrono::milliseconds interval)
    : QObject(parent), m_stem(std::move(stem)), m_workspace(std::move(workspace)),
      m_applyReplacements(std::move(applyReplacements)), m_interval(interval)
{
    reload(true);
}

void ShortlistWatcher::start()
{
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, [this] { reload(false); });
    m_timer->start();
    reload(false);
}

void ShortlistWatcher::stop()
{
    delete m_timer;
}

void ShortlistWatcher::reload(bool force)
{
    const QFileInfo info(Shortlist::path(m_stem, m_workspace));
    std::optional<QDateTime> stamp;
    if (info.exists() && info.lastModified().isValid())
        stamp = info.lastModified();

    if (force || stamp != m_fileStamp) {
        m_fileStamp = stamp;
        std::optional<Shortlist> loaded = stamp ? Shortlist::load(m_stem, m_workspace) : std::nullopt;
        if (loaded != m_shortlist) {
            m_shortlist = std::move(loaded);
            Q_EMIT shortlistChanged();
        }
    }

    const QSet<QString> rendered = Shortlist::renderedIDs(m_stem, m_workspace);
    if (rendered == m_rendered)
        return;
    if (!(rendered - m_rendered).isEmpty() && m_applyReplacements)
        m_applyReplacements(m_stem, m_workspace);
    m_rendered = rendered;
    Q_EMIT renderedChanged();
}
