# KESTOVA_SANITIZE=ON: every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour stops the program (as a
# memory error does), so a test that meets either fails.
# KESTOVA_SANITIZE=thread: every target built with ThreadSanitizer instead (the
# two can't share a program); a data race stops the program. Qt itself is not
# built with it: what Qt's libraries do inside themselves is not checked
# (SanitizerDefaults.cpp says why).
# Every executable carries its own sanitizer defaults (SanitizerDefaults.cpp),
# so that the tests, the programs they start and a program started by hand
# all run with the same options and suppressions.
if(KESTOVA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
else()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
set(KESTOVA_SANITIZER_DEFAULTS "${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp")
