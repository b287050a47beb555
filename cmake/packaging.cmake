# `cpack` (scripts/package) makes a Debian package of what `cmake --install` puts under /usr.
# The runtime dependencies are read from the program's shared libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quill-browser)
set(CPACK_PACKAGE_VERSION ${QUILL_VERSION})
set(CPACK_PACKAGE_VENDOR Larkspire)
set(CPACK_PACKAGE_CONTACT "Larkspire <quill-browser@larkspire.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tiling web browser with a profile per tile")
# Lines of at most 80 characters, as Debian's tools show them; CPack puts the summary above.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Quill Browser shows several web pages at once, each in its own tile, arranged\n"
       "by a layout. Every tile belongs to a profile with its own cookies, logins and\n"
       "site data, so the same site can be open under different logins side by side.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The x-www-browser and gnome-www-browser alternatives, registered and withdrawn as Debian's
# browsers do; the scripts get the modes Debian's policy asks for.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/debian/postinst
                                       ${CMAKE_SOURCE_DIR}/data/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
