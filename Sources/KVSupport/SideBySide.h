#pragma once

#include <QtGlobal>

#include <future>
#include <vector>

// Large in-memory passes (comparing, copying a file's bytes) split in parts
// that run side by side: one core's memory bandwidth is their limit, not the
// work. The first part runs on the calling thread, the others on threads of
// their own for as long as the pass lasts.
namespace KVSupport::SideBySide {

// How many parts `amount` makes at about `perPart` each: at least one, at
// most four, never more than the machine's processors.
qsizetype parts(qsizetype amount, qsizetype perPart);

// Runs `work(part)` for every part from 0 to `count` - 1; returns once all
// have.
template <typename Work>
void run(qsizetype count, const Work &work)
{
    std::vector<std::future<void>> others;
    for (qsizetype part = 1; part < count; ++part)
        others.push_back(std::async(std::launch::async, [&work, part] { work(part); }));
    work(0);
    for (std::future<void> &other : others)
        other.get();
}

// memcpy, side by side when `size` is large.
void copy(char *to, const char *from, qsizetype size);

} // namespace KVSupport::SideBySide
