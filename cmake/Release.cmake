# Installation and packaging: the editor, the manual pages, the demo (its samples, menu
# and script), the documents with their examples, and the Debian package. The other programs and the areahop shell functions
# are installed by the rules in their own directories (bbs_program, cmake/BbsProgram.cmake).
#
#   cmake --install build --prefix /usr/local      (make install PREFIX=/usr/local)
#   cd build && cpack -G DEB                       (bbstools_<version>_<arch>.deb)
#
# Both keep the editor in <prefix>/lib/bbstools/bin, never in <prefix>/bin: a bare
# "editor" early in PATH would stand in for the system's editor (git, sensible-editor).
# The package registers it as an "editor" alternative, since /usr/bin/editor belongs to
# that system.
#
# An install into a prefix strips nothing. The package strips its programs, all but
# describe, which carries its help text behind its ELF image: stripping would cut it off.
include(GNUInstallDirs)

set(BBS_PROGRAMS editor describe runpick areahop toplist)
set(BBS_DATA_DIR ${CMAKE_INSTALL_DATADIR}/bbstools)
set(BBS_PRIVATE_BIN_DIR lib/bbstools/bin)
set(BBS_DEB_DIR ${CMAKE_CURRENT_LIST_DIR}/deb)
set(BBS_MAINTAINER "bbstools developers <bbstools@example.org>"
    CACHE STRING "The maintainer named in the Debian package and its changelog")

add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../samples ${CMAKE_BINARY_DIR}/samples)

# The programs are installed by bbs_program() in their directories, all but the editor.
# On Debian, /usr/bin/editor and its manual page are links of the "editor" alternative
# (nano, vim, ...), which a package must not overwrite, and /usr/local/bin comes before
# /usr/bin in PATH. So this editor goes to lib/bbstools/bin, with its page named
# bbstools-editor(1); the package offers it as an alternative of low priority.
install(TARGETS editor RUNTIME DESTINATION ${BBS_PRIVATE_BIN_DIR})

# The manual pages, compressed as Debian keeps them when gzip is there.
set(BBS_MAN_DIR ${CMAKE_SOURCE_DIR}/man)
find_program(BBS_GZIP gzip)
set(man_outputs "")
foreach(prog IN LISTS BBS_PROGRAMS)
  set(page ${BBS_MAN_DIR}/${prog}.1)
  if(NOT EXISTS ${page})
    continue()
  endif()
  if(BBS_GZIP)
    set(out ${CMAKE_BINARY_DIR}/man/${prog}.1)
    add_custom_command(
      OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${out}
      COMMAND ${BBS_GZIP} -9nf ${out}
      DEPENDS ${page}
      VERBATIM)
    list(APPEND man_outputs ${out}.gz)
    set(installed_page ${out}.gz)
  else()
    set(installed_page ${page})
  endif()
  if(prog STREQUAL "editor")
    # bbstools-editor.1; the package's alternative links editor.1 to it.
    get_filename_component(page_ext ${installed_page} EXT)
    install(FILES ${installed_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            RENAME bbstools-editor${page_ext})
  else()
    install(FILES ${installed_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(man_outputs)
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
endif()

# The demo: the generated samples with their menu, and the script that opens it.
set(bbs_exec_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
install(DIRECTORY ${BBS_SAMPLES_DIR}/ DESTINATION ${BBS_DATA_DIR}/demo
        PATTERN "*.SH" PERMISSIONS ${bbs_exec_permissions})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/demo.sh DESTINATION ${BBS_DATA_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The examples of real use: toplist's multiple mode from a systemd timer (or cron), and
# describe as a step of an upload processor.
install(FILES ${CMAKE_SOURCE_DIR}/examples/toplist-areas.service
              ${CMAKE_SOURCE_DIR}/examples/toplist-areas.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/examples/describe-upload.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The licence: an install into a prefix ships it as it is; the package names it in its
# copyright file, where Debian keeps a package's licence.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT bbs_prefix)

# The package's own documents: the copyright file, the changelog (compressed, as Debian
# keeps it) and lintian's overrides with their reasons.
set(deb_docs ${CMAKE_BINARY_DIR}/debian)
configure_file(${BBS_DEB_DIR}/copyright.in ${deb_docs}/copyright @ONLY)
configure_file(${BBS_DEB_DIR}/changelog.in ${deb_docs}/changelog/changelog @ONLY)
if(BBS_GZIP)
  add_custom_command(
    OUTPUT ${deb_docs}/changelog.gz
    COMMAND ${BBS_GZIP} -9nc ${deb_docs}/changelog/changelog > ${deb_docs}/changelog.gz
    DEPENDS ${deb_docs}/changelog/changelog)
  add_custom_target(deb_changelog ALL DEPENDS ${deb_docs}/changelog.gz)
  set(deb_changelog ${deb_docs}/changelog.gz)
else()
  set(deb_changelog ${deb_docs}/changelog/changelog)
endif()
install(FILES ${deb_docs}/copyright ${deb_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT bbs_deb EXCLUDE_FROM_ALL)
install(FILES ${BBS_DEB_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME bbstools COMPONENT bbs_deb EXCLUDE_FROM_ALL)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bbstools)
set(CPACK_PACKAGE_VENDOR "bbstools developers")
set(CPACK_PACKAGE_CONTACT "${BBS_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-mode BBS tools: editor, describe, runpick, areahop, toplist")
# The extended description, one line of the control file per line here: within 80
# columns with the blank that leads each.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Five small text-mode utilities for the sysop of a bulletin-board system: a"
  "code-page-437 text editor, a FILE_ID.DIZ maker for tracker modules and"
  "drawings, a program menu for NC/VC-style menu files, a file-area directory"
  "changer for the shell, and a top-ten builder for FILES.BBS lists with"
  "download counters.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped in the staging tree by a script of its own, which leaves describe as linked.
set(CPACK_STRIP_FILES OFF)
set(CPACK_BBS_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${BBS_DEB_DIR}/strip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BBS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(BBS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(BBS_DPKG_SHLIBDEPS)
  # The dependencies of the programs as built (the ncurses and C++ libraries).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libncursesw6 (>= 6), libtinfo6 (>= 6)")
endif()
# The package registers its editor as the "editor" alternative with a priority below
# nano's and vim's, so the system's choice stays as it was.
set(editor_path ${CPACK_PACKAGING_INSTALL_PREFIX}/${BBS_PRIVATE_BIN_DIR}/editor)
set(man1 ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1)
set(page_ext "")
if(BBS_GZIP)
  set(page_ext .gz)
endif()
set(scripts ${CMAKE_BINARY_DIR}/debian)
file(CONFIGURE OUTPUT ${scripts}/postinst CONTENT "#!/bin/sh
set -e
if [ \"$1\" = configure ]; then
  update-alternatives --install /usr/bin/editor editor ${editor_path} 5 \\
    --slave ${man1}/editor.1${page_ext} editor.1${page_ext} ${man1}/bbstools-editor.1${page_ext}
fi
" @ONLY)
file(CONFIGURE OUTPUT ${scripts}/prerm CONTENT "#!/bin/sh
set -e
if [ \"$1\" = remove ] || [ \"$1\" = deconfigure ]; then
  update-alternatives --remove editor ${editor_path}
fi
" @ONLY)
file(CHMOD ${scripts}/postinst ${scripts}/prerm PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${scripts}/postinst;${scripts}/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The package takes every install component but the one of a plain install's own files
# (bbs_prefix), and the package's own files (bbs_deb).
get_cmake_property(all_components COMPONENTS)
list(APPEND all_components bbs_deb)
list(REMOVE_ITEM all_components bbs_prefix)
list(REMOVE_DUPLICATES all_components)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS all_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_BINARY_DIR} ${PROJECT_NAME} ${component} /)
endforeach()
include(CPack)
