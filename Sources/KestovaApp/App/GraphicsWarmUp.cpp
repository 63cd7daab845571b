#include "App/GraphicsWarmUp.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QThread>

GraphicsWarmUp::GraphicsWarmUp()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    m_worker = QThread::create([this] {
        auto context = std::make_unique<QOpenGLContext>();
        if (!context->create())
            return;
        // Deleted on the main thread, after the worker has ended.
        context->moveToThread(QCoreApplication::instance()->thread());
        m_context = std::move(context);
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
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    m_context.reset();
}
