# Shared build rules: warnings, libraries per layer, one GoogleTest executable per subsystem.

# Qt's Gui package looks for libxkbcommon on behalf of a private module that nothing here links,
# and says "Could NOT find XKB" on every configure where it is missing.
set(CMAKE_DISABLE_FIND_PACKAGE_XKB ON)

# lld links a test executable in a quarter of the CPU time of the default linker (tens of them in
# each build); used where installed.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VARNOK_HAVE_LLD)
if(VARNOK_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A designated initializer leaves the members it does not name at their defaults, which is why it
# is written; g++ warns of every one of them.
set(VARNOK_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# g++ 12 warns of overlapping copies inside std::string's operator+ that cannot happen (a known
# false positive at -O2); it says nothing about our code, so that compiler does not give it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VARNOK_WARNINGS -Wno-restrict)
endif()
# g++ 12 reports false positives inside the standard library at -O2; keep them visible, not fatal.
set(VARNOK_NO_ERROR
  -Wno-error=maybe-uninitialized
  -Wno-error=restrict
  -Wno-error=array-bounds
  -Wno-error=stringop-overflow
)
# g++ 13 and later only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 13)
  list(APPEND VARNOK_NO_ERROR -Wno-error=dangling-reference)
endif()

function(varnok_warnings target)
  target_compile_options(${target} PRIVATE ${VARNOK_WARNINGS})
  if(VARNOK_WERROR)
    target_compile_options(${target} PRIVATE -Werror ${VARNOK_NO_ERROR})
  endif()
endfunction()

# Unity batches: the sources of a target compiled a few at a time as one unit, which parses their
# common headers once. Each file keeps its own helpers apart by name (anonymous namespaces share a
# batch). A test batch stays small enough that changing one test rebuilds in seconds.
set(VARNOK_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one unit of a library")
# Six test files to a unit cost about three quarters of two units of three (the libraries' headers
# are most of a test unit), and changing one test still rebuilds in seconds.
set(VARNOK_TEST_UNITY_BATCH 6 CACHE STRING "Sources compiled together in one unit of a test or benchmark")
# The program is built for speed; its tests need no -O3, which doubles what a test unit costs.
set(VARNOK_TEST_OPTIMIZE -O1 CACHE STRING "Optimisation of the test executables' own sources (empty: the build type's)")
function(varnok_unity target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # g++ takes a .cpp that a batch includes for a header, and warns of every coroutine frame or
  # member whose type comes from that file's anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# varnok_library(name SOURCES ... DEPS ...)
function(varnok_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  varnok_warnings(${name})
  varnok_unity(${name} ${VARNOK_UNITY_BATCH})
endfunction()

# varnok_test(name SOURCES ... DEPS ...): one GoogleTest executable registered with CTest.
function(varnok_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  varnok_warnings(${name})
  varnok_unity(${name} ${VARNOK_TEST_UNITY_BATCH})
  target_compile_options(${name} PRIVATE ${VARNOK_TEST_OPTIMIZE})
  # One CTest entry per executable: each runs its whole suite in one process, which is quick and
  # keeps test names stable whatever the parameters print.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VARNOK_PLATFORM=virtual;LC_ALL=C.UTF-8"
    TIMEOUT 900)
endfunction()

# varnok_bench(name SOURCES ... DEPS ... [WIDGETS]): WIDGETS gives it the off-screen widgets main.
function(varnok_bench name)
  cmake_parse_arguments(ARG "WIDGETS;COUNT_ALLOCATIONS" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_WIDGETS)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/bench/support/WidgetsMain.cpp)
    list(APPEND ARG_DEPS Qt6::Widgets)
  endif()
  # operator new replaced by one that counts (bench/support/Allocations.h).
  if(ARG_COUNT_ALLOCATIONS)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/bench/support/Allocations.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  varnok_warnings(${name})
  varnok_unity(${name} ${VARNOK_TEST_UNITY_BATCH})
  set_property(GLOBAL APPEND PROPERTY VARNOK_BENCHES ${name})
endfunction()

# varnok_folder_library(name DEPS ...): a static library of every .cpp directly in this folder.
function(varnok_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    varnok_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  else()
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# varnok_folder_test(name DEPS ...): one test executable of every .cpp directly in this folder.
function(varnok_folder_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    varnok_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  endif()
endfunction()
