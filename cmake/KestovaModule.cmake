# Shared settings of every Kestova target: warnings, Qt's string-safety
# defines and the precompiled Qt headers.

function(kestova_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_URL_CAST_FROM_STRING
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
        QT_NO_KEYWORDS)
    get_target_property(type ${target} TYPE)
    if(KESTOVA_SANITIZE AND type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE "${KESTOVA_SANITIZER_DEFAULTS}")
        # A source file's properties hold in the folder of the target that
        # compiles it.
        set_source_files_properties("${KESTOVA_SANITIZER_DEFAULTS}" TARGET_DIRECTORY ${target} PROPERTIES
            SKIP_PRECOMPILE_HEADERS ON)
        # So that a library loaded later (LLVM, by Mesa) binds to them.
        target_link_options(${target} PRIVATE
            -Wl,--export-dynamic-symbol=__register_frame,--export-dynamic-symbol=__deregister_frame)
    endif()
    target_precompile_headers(${target} PRIVATE
        <QtCore/QString>
        <QtCore/QByteArray>
        <QtCore/QList>
        <QtCore/QHash>
        <QtCore/QObject>
        <QtCore/QDateTime>
        <QtCore/QJsonObject>
        <QtCore/QJsonArray>
        <QtCore/QJsonValue>
        <optional>
        <vector>
        <functional>)
endfunction()

# A library module: every .cpp and .h in the folder and its subsystem folders
# (one file per feature, so adding a feature never edits the build), an alias
# Kestova::<name>. Includes are written from the module's root
# ("Library/RecordingStore.h").
function(kestova_add_module name)
    cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources MATCHES "\\.cpp")
        return() # a module whose first feature has not landed yet
    endif()
    add_library(${name} STATIC ${sources})
    add_library(Kestova::${name} ALIAS ${name})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    kestova_target_defaults(${name})
endfunction()

# A test suite: every .cpp in the folder and its subfolders (which mirror the
# module's) in one GoogleTest executable, registered with CTest test by test.
#
# TIMEOUT (seconds, 120 when not given) stops a test that hangs, not one that
# is slow: it lies above the deadlines of all the waits of the suite's
# longest-waiting test added up, so that on a loaded machine a test that
# waits too long fails by its own wait, saying what it waited for.
#
# RENDERING names the suites (a regular expression of their names) whose
# tests wait for what the program renders (a reel, a post picture's samples):
# the program runs its renders under `nice -n 15`, so that they yield to
# everything else, and a render beside another test on a machine with no
# core to spare would wait for that test. Each of their tests counts as two processors for `ctest --parallel`:
# one for the test, one for the render; RENDERING_TIMEOUT is their limit,
# above their renders' waits as TIMEOUT is above the others'.
#
# ALONE names the suites whose tests load every core themselves (to see what
# the program does on a busy machine): they run with no other test beside
# them, which they would slow, and which would change the load they make.
function(kestova_add_tests name)
    cmake_parse_arguments(ARG "" "TIMEOUT;RENDERING;RENDERING_TIMEOUT;ALONE" "LIBS;PROPERTIES" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    if(NOT sources MATCHES "\\.cpp")
        return()
    endif()
    foreach(lib IN LISTS ARG_LIBS)
        if(lib MATCHES "^Kestova::" AND NOT TARGET ${lib})
            return() # the module under test has no code yet
        endif()
    endforeach()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Kestova::TestSupport GTest::gmock GTest::gtest)
    kestova_target_defaults(${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${ARG_PROPERTIES})
    # Read by CTest after the discovered tests (and their list) are in.
    kestova_set_suite_properties(${name} rendering "${ARG_RENDERING}" PROCESSORS 2)
    if(ARG_RENDERING_TIMEOUT)
        kestova_set_suite_properties(${name} rendering_timeout "${ARG_RENDERING}" TIMEOUT ${ARG_RENDERING_TIMEOUT})
    endif()
    kestova_set_suite_properties(${name} alone "${ARG_ALONE}" RUN_SERIAL TRUE)
endfunction()

# Sets `property` to `value` on the discovered tests of `test_suite` whose
# suite name matches `suites` (none when it is empty).
function(kestova_set_suite_properties test_suite what suites property value)
    if(NOT suites)
        return()
    endif()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${test_suite}_${what}.cmake")
    file(WRITE "${file}" "foreach(test IN LISTS ${test_suite}_TESTS)
    if(test MATCHES \"^(${suites})\\\\.\")
        set_tests_properties(\"\${test}\" PROPERTIES ${property} ${value})
    endif()
endforeach()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# A CTest entry that runs some of a suite's tests in one go (under Xvfb, as
# another user): reported as skipped when none of them ran, from the line the
# suites' main (or the wrapper itself) prints only then. Its TIMEOUT lies
# above the deadlines of the longest-waiting test's waits added up, with a
# quarter more, and a minute for each other test it runs.
function(kestova_add_wrapped_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} SKIP_REGULAR_EXPRESSION "None of these tests ran:")
endfunction()
