# What a cross build for Windows (cmake/toolchain-i686-w64-mingw32.cmake) needs beyond the
# toolchain: GoogleTest built for the target, and the grammar compiler built for the build
# machine so that compiling the grammar does not depend on the emulator.

if(ONDREL_TESTS STREQUAL "AUTO" OR ONDREL_TESTS)
  # Debian ships GoogleTest's sources; build them with the cross compiler.
  set(ONDREL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ONDREL_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The grammar compiler for the build machine, configured as a separate native project.
include(ExternalProject)
set(ONDREL_HOST_TOOLS_DIR ${PROJECT_BINARY_DIR}/host-tools)
ExternalProject_Add(host_cgtc
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${ONDREL_HOST_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DONDREL_TESTS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ONDREL_HOST_TOOLS_DIR} --target cgtc --parallel 4
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${ONDREL_HOST_TOOLS_DIR}/cgtc)
set(ONDREL_GRAMMAR_COMPILER ${ONDREL_HOST_TOOLS_DIR}/cgtc)
set(ONDREL_GRAMMAR_COMPILER_TARGET host_cgtc)
