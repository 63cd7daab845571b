#pragma once

#include <unistd.h>

#include <utility>

namespace KVSupport {

// Owns one file descriptor and closes it on every path out of a scope. A
// negative value (a failed open) owns nothing.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }

    // Closes now, for callers that must know the close worked (a written
    // file's last data can fail there); false when it failed.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace KVSupport
