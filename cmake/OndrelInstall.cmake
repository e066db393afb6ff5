# Installation: the program and its grammar table together in a private folder,
# lib/ondrel/ (the program finds lang/expr.cgt beside its real location), and bin/ondrel a
# symbolic link to it. `cmake --install` and `cpack -G DEB` both use these rules.

if(WIN32)
  # Windows: ondrel.exe in bin with its lang folder beside it, as a ZIP archive.
  install(TARGETS ondrel RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_BINARY_DIR}/lang/expr.cgt DESTINATION bin/lang)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME ondrel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  include(CPack)
  if(ONDREL_BUILD_TESTS)
    add_test(NAME Install.RunsFromAnotherDirectory
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_windows_test.sh ${PROJECT_BINARY_DIR}
                     ${PROJECT_SOURCE_DIR}/examples/Greeter.hx ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(Install.RunsFromAnotherDirectory PROPERTIES TIMEOUT 300)
  endif()
  return()
endif()

set(ONDREL_PRIVATE_DIR lib/ondrel)
install(TARGETS ondrel RUNTIME DESTINATION ${ONDREL_PRIVATE_DIR})
install(FILES ${PROJECT_BINARY_DIR}/lang/expr.cgt DESTINATION ${ONDREL_PRIVATE_DIR}/lang)

# A relative link made here and installed as a link, so it holds under any prefix and in
# the package's staging folder alike.
set(link ${PROJECT_BINARY_DIR}/install-link/ondrel)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install-link)
file(CREATE_LINK ../${ONDREL_PRIVATE_DIR}/ondrel ${link} SYMBOLIC)
install(FILES ${link} DESTINATION bin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Haxe preprocessor that keeps every line and column in place")
set(CPACK_PACKAGE_CONTACT "ondrel maintainers <maintainers@ondrel.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)  # the package without the debug information of the build
find_program(ONDREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ONDREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the C and C++ runtime the program links against
endif()
include(CPack)

# The installed program, run through its link from another folder; the package likewise.
if(ONDREL_BUILD_TESTS)
  add_test(NAME Install.RunsThroughTheLinkFromAnotherDirectory
           COMMAND ${CMAKE_COMMAND} -E env bash ${PROJECT_SOURCE_DIR}/tests/install_test.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/examples/Greeter.hx)
  set_tests_properties(Install.RunsThroughTheLinkFromAnotherDirectory PROPERTIES TIMEOUT 300)
endif()
