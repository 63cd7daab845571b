#pragma once

#include <condition_variable>
#include <mutex>

class QThread;

// Loading and starting the OpenGL driver is a good part of the program's
// start (with Mesa's software renderer, its shader compiler and hundreds of
// relocations). A throwaway context made on a worker at once has the driver
// loaded and started by the time the window asks for its own, while the
// main thread builds the models and the window. Made after the
// application, on the main thread; does nothing when the window will not
// draw with OpenGL.
class GraphicsWarmUp
{
public:
    GraphicsWarmUp();
    ~GraphicsWarmUp();
    GraphicsWarmUp(const GraphicsWarmUp &) = delete;
    GraphicsWarmUp &operator=(const GraphicsWarmUp &) = delete;

    // Ends the worker once the window has its own context (the driver stays
    // loaded with it); waits for it if it is still at work.
    void release();

private:
    QThread *m_worker = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};
