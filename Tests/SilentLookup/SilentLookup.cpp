// A name resolver that never answers, as one whose DNS server stays silent:
// put in front of a program with LD_PRELOAD, its getaddrinfo blocks for
// good. When KESTOVA_LOOKUP_MARK names a file, the file is made at the first
// look-up, so that a test knows one is under way.

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

struct addrinfo;

extern "C" int getaddrinfo(const char *, const char *, const addrinfo *, addrinfo **)
{
    if (const char *mark = std::getenv("KESTOVA_LOOKUP_MARK")) {
        const int file = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0)
            ::close(file);
    }
    for (;;)
        ::pause();
}
