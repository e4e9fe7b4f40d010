# One static library per folder: every .cpp of the folder, headers included as
# "<folder>/<name>.h" from the source root.
function(quorvel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test executable per library folder: every *_test.cpp of tests/<folder>.
# Tests find the reference files through QUORVEL_REFERENCE_DATA and their own
# data through QUORVEL_TEST_DATA (both tests/data unless a packager says
# otherwise).
function(quorvel_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    QUORVEL_REFERENCE_DATA="${QUORVEL_REFERENCE_DATA}"
    QUORVEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUORVEL_SYSTEM_PYTHON="/usr/bin/python3")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUORVEL_REFERENCE_DATA=${QUORVEL_REFERENCE_DATA}")
endfunction()
