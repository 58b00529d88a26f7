# The Debian package: `cpack` (or the `package` target) turns the install rules into
# steadyhand_<version>_<arch>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME steadyhand)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Steady Hand developers")
set(CPACK_PACKAGE_CONTACT "Steady Hand developers <steadyhand@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "steer the pointer along a winding path, touching nothing else")
# Wrapped by hand: the package's long description is shown as it is written.
set(CPACK_PACKAGE_DESCRIPTION [[
Steady Hand is a test of a steady hand, played with the mouse in an
800 x 600 window. Steer the pointer along the coloured path from the
bottom of the window to the top without touching anything else; leave
the path and you go back one level. Four levels, each narrower and
twistier than the one before.

Warning: the game ends with a sudden loud sound and a startling
full-window picture.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Steady Hand developers <steadyhand@example.org>")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps finds the libraries the executable links, Allegro among them. What Allegro
# loads at run time (its ALSA sound and MIDI modules) ships in the same liballegro4.4 package,
# and the launcher needs only the shell, so nothing has to be added by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
