# talvo_component(NAME DIR <dir> [DEPS targets...])
#
# One static library per source folder: every *.cpp in DIR except tests
# (*_test.cpp), fuzz targets (*_fuzz.cpp) and benchmarks (*_bench.cpp).
# The folder's *_test.cpp files form the test program NAME_tests; with
# TALVO_FUZZ each *_fuzz.cpp becomes a libFuzzer program. DIR lies under src/;
# the target, its tests and whatever links it see its headers as "FOLDER/name.h"
# (FOLDER: DIR without src/) and those of its DEPS only (talvo_layer_include).
function(talvo_component NAME)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(_lib_sources "")
  set(_test_sources "")
  set(_fuzz_sources "")
  foreach(_f IN LISTS _all)
    if(_f MATCHES "_test\\.cpp$")
      list(APPEND _test_sources ${_f})
    elseif(_f MATCHES "_fuzz\\.cpp$")
      list(APPEND _fuzz_sources ${_f})
    elseif(NOT _f MATCHES "_bench\\.cpp$")
      list(APPEND _lib_sources ${_f})
    endif()
  endforeach()
  string(REGEX REPLACE "^src/" "" _folder ${ARG_DIR})
  if(_lib_sources)
    add_library(${NAME} STATIC ${_lib_sources})
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  else()
    add_library(${NAME} INTERFACE)
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPS})
  endif()
  talvo_layer_include(${NAME} ${CMAKE_CURRENT_SOURCE_DIR}/src ${_folder})
  if(_test_sources AND BUILD_TESTING)
    add_executable(${NAME}_tests ${_test_sources})
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${NAME}_tests PRIVATE
      TALVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/testdata")
    gtest_discover_tests(${NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${NAME})
  endif()
  if(TALVO_FUZZ)
    foreach(_f IN LISTS _fuzz_sources)
      get_filename_component(_stem ${_f} NAME_WE)
      add_executable(${_stem} ${_f})
      target_link_libraries(${_stem} PRIVATE ${NAME})
      target_compile_options(${_stem} PRIVATE -fsanitize=fuzzer)
      target_link_options(${_stem} PRIVATE -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY TALVO_FUZZ_TARGETS ${_stem})
    endforeach()
  endif()
endfunction()

# talvo_unprivileged_test(PROGRAM TEST [DATA dir])
#
# Runs one test of a test program once more, as the unprivileged user nobody
# when the suite runs as the superuser (tests of unreadable or read-only files
# skip themselves for the superuser); for any other user it simply runs
# again. DATA names the fixture folder that the test reads. A skipped or
# missing test fails.
function(talvo_unprivileged_test PROGRAM TEST)
  cmake_parse_arguments(ARG "" "DATA" "" ${ARGN})
  set(_data "")
  if(ARG_DATA)
    set(_data --data ${ARG_DATA})
  endif()
  add_test(NAME ${TEST}.unprivileged
    COMMAND ${PROJECT_SOURCE_DIR}/tests/run_unprivileged.sh ${_data} $<TARGET_FILE:${PROGRAM}>
            --gtest_filter=${TEST})
  set_tests_properties(${TEST}.unprivileged PROPERTIES LABELS ${PROGRAM}
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
    FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  FAILED  \\]")
endfunction()

# talvo_module_fuzz_target(NAME SOURCES files... [LINK targets...])
#
# A libFuzzer program over a few of the module's files, for a fuzz build (which leaves the
# module out). SOURCES are relative to source/, whose folders are on the include path.
function(talvo_module_fuzz_target NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/source/)
  add_executable(${NAME} ${ARG_SOURCES})
  target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/source)
  target_link_libraries(${NAME} PRIVATE ${ARG_LINK})
  target_compile_options(${NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${NAME} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TALVO_FUZZ_TARGETS ${NAME})
endfunction()

# talvo_fail_on_sanitizer_reports()
#
# Call at the end of a folder's CMakeLists.txt that adds tests: each test of the folder fails on
# a sanitizer's report in its output. A test judged by its output (PASS_REGULAR_EXPRESSION)
# ignores the exit status with which a sanitizer build ends after a report, and a test that
# expects a failure (WILL_FAIL) would take the report for it, so such tests are refused: check
# the failure's exit status or message instead.
set(TALVO_SANITIZER_REPORT_PATTERNS
    "ThreadSanitizer:" "AddressSanitizer:" "LeakSanitizer:" "runtime error:")
function(talvo_fail_on_sanitizer_reports)
  get_directory_property(_tests TESTS)
  foreach(_test IN LISTS _tests)
    get_test_property(${_test} WILL_FAIL _will_fail)
    if(_will_fail)
      message(FATAL_ERROR "test ${_test}: WILL_FAIL passes on a sanitizer's report too")
    endif()
    get_test_property(${_test} FAIL_REGULAR_EXPRESSION _fail)
    if(NOT _fail)
      set(_fail "")
    endif()
    list(APPEND _fail ${TALVO_SANITIZER_REPORT_PATTERNS})
    set_tests_properties(${_test} PROPERTIES FAIL_REGULAR_EXPRESSION "${_fail}")
  endforeach()
endfunction()

# talvo_layer_include(TARGET ROOT FOLDER)
#
# Offers TARGET, and every target that links it, the headers of ROOT/FOLDER as "FOLDER/name.h",
# and nothing else of ROOT: the build dir keeps one folder of links per target (layers/TARGET/),
# so a file finds another folder's header only through a target it links, and an include that
# runs up a layer fails to compile. Subfolders of FOLDER are not offered; each is its own target.
function(talvo_layer_include TARGET ROOT FOLDER)
  set(_stage ${CMAKE_BINARY_DIR}/layers/${TARGET})
  file(REMOVE_RECURSE ${_stage}/${FOLDER})
  file(MAKE_DIRECTORY ${_stage}/${FOLDER})
  file(GLOB _headers CONFIGURE_DEPENDS ${ROOT}/${FOLDER}/*.h)
  foreach(_h IN LISTS _headers)
    get_filename_component(_name ${_h} NAME)
    file(CREATE_LINK ${_h} ${_stage}/${FOLDER}/${_name} SYMBOLIC)
  endforeach()
  get_target_property(_type ${TARGET} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${TARGET} INTERFACE ${_stage})
  else()
    target_include_directories(${TARGET} PUBLIC ${_stage})
  endif()
endfunction()
