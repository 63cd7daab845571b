#include "App/GraphicsWarmUp.h"

#include "App/GraphicsDiskCache.h"

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QThread>

GraphicsWarmUp::GraphicsWarmUp()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    // The context lives and dies on the worker, which also ends what Qt
    // leaves to that thread (the context's group) as it finishes; until
    // then it keeps the driver loaded.
    m_worker = QThread::create([this] {
        QOpenGLContext context;
        // The driver made and mapped its shader cache's index as it started.
        if (context.create())
            GraphicsDiskCache::backDriverIndex();
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_release; });
    });
    m_worker->setObjectName(QStringLiteral("kestova-gl-warm-up"));
    m_worker->start();
}

GraphicsWarmUp::~GraphicsWarmUp()
{
    release();
}

void GraphicsWarmUp::release()
{
    if (!m_worker)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
    }
    m_released.notify_one();
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}
