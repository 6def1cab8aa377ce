# Installing VORTAN and its Debian package.
#
# `cmake --install build` (and `make install`) puts the programs in bin/,
# the manual pages, compressed, in share/man/manN/ and the sysop's guide with
# the other docs in share/doc/vortan/, under the install prefix (and
# DESTDIR, when set). `cpack -G DEB` (and `make deb`) packs the same files,
# stripped, under /usr. Included at the end of the top CMakeLists.txt, after
# every program's target is known.

include(GNUInstallDirs)

find_program(VORTAN_GZIP gzip REQUIRED)

# The package's version is the one its change log names first, as in any
# Debian package: "vortan (3.1) unstable; urgency=medium".
set(VORTAN_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORTAN_CHANGELOG})
file(STRINGS ${VORTAN_CHANGELOG} changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vortan \\(([0-9][0-9A-Za-z.+~]*)\\) ")
  message(FATAL_ERROR "packaging/changelog must begin with \"vortan (VERSION) ...\"")
endif()
set(VORTAN_PACKAGE_VERSION ${CMAKE_MATCH_1})

# The programs. vortan-admin joins them once its target exists; where its
# folder is there but its target is not (yet), this file was included too
# early and would leave it out of the install without a word.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/admin/CMakeLists.txt AND NOT TARGET vortan-admin)
  message(FATAL_ERROR "cmake/install.cmake must be included after src/admin defines vortan-admin")
endif()
set(vortan_programs vortan vortan-board)
if(TARGET vortan-admin)
  list(APPEND vortan_programs vortan-admin)
endif()
install(TARGETS ${vortan_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages, each compressed with gzip -9n (no name, no time stamp)
# so that the same page always packs to the same bytes.
set(vortan_manpages man/vortan.1 man/vortan-board.1)
if(TARGET vortan-admin)
  list(APPEND vortan_manpages man/vortan-admin.8)
endif()
set(vortan_compressed)
foreach(page ${vortan_manpages})
  get_filename_component(page_name ${page} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page_name})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${VORTAN_GZIP}
            ${PROJECT_SOURCE_DIR}/${page} ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/${page}
    VERBATIM)
  list(APPEND vortan_compressed ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The change log goes into the docs compressed, as Debian keeps it.
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${VORTAN_GZIP} ${VORTAN_CHANGELOG} ${changelog_gz}
  DEPENDS ${VORTAN_CHANGELOG}
  VERBATIM)
add_custom_target(vortan_install_files ALL DEPENDS ${vortan_compressed} ${changelog_gz})

# The docs: the README (the sysop's guide), README.LOG (what /LOG wants, which
# the door's own message names), the licence in its plain form and in
# Debian's copyright form, the change log and the design notes.
file(GLOB vortan_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/README.LOG
  ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/packaging/copyright
  ${changelog_gz}
  ${vortan_docs}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortan)
set(CPACK_PACKAGE_VERSION ${VORTAN_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The VORTAN developers")
set(CPACK_PACKAGE_CONTACT "VORTAN developers <maintainers@vortan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time bank door for bulletin boards")
set(CPACK_PACKAGE_DESCRIPTION
  "A bulletin board starts the door while a caller is online: the caller
deposits minutes of this call into an account and withdraws them on a
later call. Several nodes share one account file, and the board reads back
the time the door returned in its door information file. The door runs in
a simulated PC, with serial devices, ptys or sockets behind its ports.

The package holds the door (vortan), the bank's maintenance program
(vortan-admin) and a small board for trying the door (vortan-board).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VORTAN developers <maintainers@vortan.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The tests of the installed files and the package. A sanitizer or fuzz
# build is no build to install, so they belong to the normal build only.
if(NOT VORTAN_SANITIZE AND NOT VORTAN_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
