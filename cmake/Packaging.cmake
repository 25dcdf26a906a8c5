# The Debian package: `cmake --build build --target package` makes
# build/tarlo_<version>_<architecture>.deb with CPack from what `cmake --install` installs, plus
# the package's own copyright and changelog. Its dependencies come from dpkg-shlibdeps.
include(GNUInstallDirs)

set(TARLO_PACKAGE_MAINTAINER "Tarlo developers <tarlo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package, \"Name <address>\"")

set(TARLO_VERSION ${PROJECT_VERSION})
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/tarlo)
configure_file(packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/packaging/changelog
                   DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARLO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARLO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop gesture recogniser announcing on an Ivy bus")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarlo names the stroke drawn with the mouse in its window as one of 29
gestures (up, down, rectangle, circle, zigzag, hour-glass, W and more) with a
small perceptron, and announces it on an Ivy software bus with the message
Tarlo Gesture=<name>. The package holds the desktop program tarlo and the
command-line tool tarlo-cli, which trains the network, recognises strokes
given as text and watches the bus.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
