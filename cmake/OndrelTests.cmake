# ondrel_test_binary(NAME LIBRARY SOURCES...)
# One GoogleTest binary per library; every case shows up in CTest on its own.
function(ondrel_test_binary name library)
  if(NOT ONDREL_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ${library} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under an emulator (Wine) list the cases when CTest runs, not at build time, and give
    # the emulator's start-up time to spare.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                         PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
