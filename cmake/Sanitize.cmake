# KESTOVA_SANITIZE=ON: every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Undefined behaviour stops the program (as a
# memory error does), so a test that meets either fails. Every executable
# carries its own sanitizer defaults (SanitizerDefaults.cpp), so that the
# tests, the programs they start and a program started by hand all run
# with the same options and leak suppressions.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
set(KESTOVA_SANITIZER_DEFAULTS "${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp")
set_source_files_properties("${KESTOVA_SANITIZER_DEFAULTS}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
