# Installation in the freedesktop layout, and the settings of the Debian
# package that CPack builds from it (`cpack -G DEB` in a build folder).
# Included once from the top-level CMakeLists.txt, after the program's target.
#
# The program finds its sample dials relative to itself
# (<bin>/../share/velmorin/dials), so any prefix works without
# configuration: `cmake --install <build> --prefix ~/.local` for one user,
# /usr for the package.
#
# The settings file: a program in the configured bindir
# (CMAKE_INSTALL_FULL_BINDIR, compiled into the program by core/) or in a
# system bin folder (/usr/bin, /usr/local/bin, ...) writes only the per-user
# file, whoever runs it; anywhere else (another --prefix, a build folder, an
# unpacked copy) it writes beside itself where it may.

include(GNUInstallDirs)

set(VELMORIN_APP_ID io.github.velmorin.Velmorin)
set(VELMORIN_PACKAGE_MAINTAINER "The Velmorin developers <velmorin@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(velmorin_resources "${PROJECT_SOURCE_DIR}/resources")
set(velmorin_generated "${PROJECT_BINARY_DIR}/install")
set(velmorin_docdir "${CMAKE_INSTALL_DATADIR}/doc/velmorin")
# Debian tools take the mode of each folder from the staging tree: keep them
# 0755 under any umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian wants documentation compressed by `gzip -9n` (no name, no time
# stamp: the same bytes on every build).
function(velmorin_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${output}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Qt comes from the system: the program needs no library search path of its own.
set_target_properties(velmorin PROPERTIES INSTALL_RPATH "")
install(TARGETS velmorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB velmorin_install_dials CONFIGURE_DEPENDS
     "${velmorin_resources}/dials/*.bmp" "${velmorin_resources}/dials/*.BMP"
     "${velmorin_resources}/dials/*.png" "${velmorin_resources}/dials/*.svg")
install(FILES ${velmorin_install_dials} DESTINATION ${CMAKE_INSTALL_DATADIR}/velmorin/dials)

install(FILES "${velmorin_resources}/velmorin.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 32 64 128)
  install(FILES "${velmorin_resources}/icon/velmorin-${size}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmorin.png)
endforeach()
install(FILES "${velmorin_resources}/${VELMORIN_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

file(MAKE_DIRECTORY "${velmorin_generated}")
velmorin_gzip("${velmorin_resources}/velmorin.1" "${velmorin_generated}/velmorin.1.gz")
install(FILES "${velmorin_generated}/velmorin.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian version: the project's version, and the revision of its packaging.
set(VELMORIN_DEB_REVISION 1)
set(VELMORIN_DEB_VERSION "${PROJECT_VERSION}-${VELMORIN_DEB_REVISION}")
# RFC 5322 date; SOURCE_DATE_EPOCH, when set, makes it reproducible.
string(TIMESTAMP VELMORIN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${velmorin_resources}/package/changelog.Debian.in"
               "${velmorin_generated}/changelog.Debian" @ONLY)
velmorin_gzip("${velmorin_generated}/changelog.Debian" "${velmorin_generated}/changelog.Debian.gz")
install(FILES "${velmorin_resources}/package/copyright" DESTINATION ${velmorin_docdir})
# Files for the Debian package only: not part of `cmake --install`.
install(FILES "${velmorin_generated}/changelog.Debian.gz" DESTINATION ${velmorin_docdir}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES "${velmorin_resources}/package/lintian-overrides"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmorin
        COMPONENT debian EXCLUDE_FROM_ALL)

# The package: `cpack -G DEB` (DEB is also the default generator).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmorin developers")
set(CPACK_PACKAGE_CONTACT "${VELMORIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analog desktop clock with BMP, PNG or SVG dials")
# Debian shows the description as written: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [[
Velmorin shows a frameless window with a dial picture of your choice, a
Windows BMP file, a PNG picture or an SVG drawing, and draws the hour marks
and the hour, minute and second hands over it every second. The window can be
cut to the picture's outline, with soft edges where a compositor runs, stay
on top, among the other windows or on the desktop below them, and be dragged
with the mouse. Six sample dials come with it.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of everything: the default component and the Debian files.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/\\\\.cache/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORIN_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The menus and dialogs are written in Japanese, and in Simplified Chinese
# for a Chinese locale; Qt's own dialogs and buttons speak the clock's
# language with Qt's translations; TIMEZONE reads the zone files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n, tzdata")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
