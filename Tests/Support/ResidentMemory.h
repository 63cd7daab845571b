#pragma once

#include <iostream>

// Whether the process's resident memory shows what the code under test
// holds. Not under AddressSanitizer: it keeps freed memory in quarantine (up
// to 256 MB) before reusing it, so a bound on peak memory would measure the
// sanitizer. A test with such a bound checks it only where this is true,
// and says so where it is not.
inline bool residentMemoryIsMeasurable()
{
#if defined(__SANITIZE_ADDRESS__)
    std::cout << "peak memory not bounded here: AddressSanitizer holds freed memory in quarantine\n";
    return false;
#else
    return true;
#endif
}
