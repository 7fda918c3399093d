# Helpers shared by every folder's CMakeLists.txt.
#
#   duvra_library(name SOURCES ... [DEPS ...] [QT])
#     A static library duvra_<name>. Sources live in the calling folder; headers are included as
#     "folder/file.h" from src/. QT marks a library that links Qt (skipped when DUVRA_WITH_QT is off).
#   duvra_unit_test(name SOURCES ... [DEPS ...])
#     A GoogleTest executable, label "unit" (also run under the sanitizers).
#   duvra_check_links()
#     Fails the configuration when a library or unit test links a duvra_ library that is not built.
#   duvra_gui_test(name [GTEST] SOURCES ... [DEPS ...])
#     A Qt Test or GoogleTest executable that opens windows, label "gui", offscreen platform.
#     GTEST tests get their main() from tests/gui_test_main.cpp.

set(DUVRA_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(DUVRA_FIXTURES ${CMAKE_SOURCE_DIR}/tests/fixtures)

function(duvra_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_QT AND NOT DUVRA_WITH_QT)
    return()
  endif()
  add_library(duvra_${name} STATIC ${ARG_SOURCES})
  if(ARG_QT)
    set_target_properties(duvra_${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(duvra_${name} PUBLIC ${DUVRA_SOURCE_ROOT})
  target_link_libraries(duvra_${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY DUVRA_LINKED_TARGETS duvra_${name})
endfunction()

# Fails the configuration when a library or test links a duvra_ library that is not built.
function(duvra_check_links)
  get_property(targets GLOBAL PROPERTY DUVRA_LINKED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^duvra_" AND NOT TARGET ${link})
        message(FATAL_ERROR "${target} links ${link}, which is not built: add its folder to DUVRA_ONLY")
      endif()
    endforeach()
  endforeach()
endfunction()

function(duvra_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE DUVRA_FIXTURES="${DUVRA_FIXTURES}")
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_property(GLOBAL APPEND PROPERTY DUVRA_LINKED_TARGETS test_${name})
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
endfunction()

function(duvra_gui_test name)
  cmake_parse_arguments(ARG "GTEST" "" "SOURCES;DEPS" ${ARGN})
  if(NOT DUVRA_WITH_QT)
    return()
  endif()
  add_executable(test_${name} ${ARG_SOURCES})
  set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
  target_compile_definitions(test_${name} PRIVATE DUVRA_FIXTURES="${DUVRA_FIXTURES}")
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(ARG_GTEST)
    # One main for every GoogleTest window test: a QApplication, offscreen unless told otherwise,
    # also when ctest lists the tests.
    target_sources(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/gui_test_main.cpp)
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  else()
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} Qt6::Widgets Qt6::Test)
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES LABELS gui ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
endfunction()
