# What is installed beside the programs, and the Debian package CPack makes of it all.

set(quillon_maintainer "quillon maintainers <maintainers@quillon.invalid>")
include(${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake)

# The manual pages and the changelog, compressed the way Debian expects (no name or time stamp
# inside).
find_program(GZIP_PROGRAM gzip)
set(manual_pages)
if(GZIP_PROGRAM)
  foreach(page quillon.1 quillon-probe.1)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${page}.gz
      COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${PROJECT_BINARY_DIR}/${page}.gz
      DEPENDS docs/${page} VERBATIM)
    list(APPEND manual_pages ${PROJECT_BINARY_DIR}/${page}.gz)
  endforeach()
  set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_BINARY_DIR}/changelog > ${changelog}
    DEPENDS ${PROJECT_BINARY_DIR}/changelog NEWS.md VERBATIM)
  add_custom_target(compressed_docs ALL DEPENDS ${manual_pages} ${changelog})
else()
  set(manual_pages ${PROJECT_SOURCE_DIR}/docs/quillon.1 ${PROJECT_SOURCE_DIR}/docs/quillon-probe.1)
  set(changelog ${PROJECT_BINARY_DIR}/changelog)
endif()
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "quillon")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert echo lists into the VORLIX layout")
set(CPACK_PACKAGE_DESCRIPTION
  "quillon reads an echo list, a plain-text list of areas in which each
entry is an area tag and a one-line description, written in one of six
hand-made layouts (A to F), and writes every entry in the VORLIX layout:
the tag, a comma and the description in double quotes, one line each,
ending in CR LF. It is exact to the byte, runs in constant memory however
large the list, and reports every failure with its own message and exit
code. quillon-probe tells which layout a list is in, and what a
conversion in each layout would drop or invent.")
set(CPACK_PACKAGE_CONTACT "${quillon_maintainer}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The package names the C library it needs, with its version, where dpkg-shlibdeps (dpkg-dev)
# and the file utility, which CPack needs to use it, are both installed.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(FILE_PROGRAM file)
if(DPKG_SHLIBDEPS AND FILE_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
include(CPack)
