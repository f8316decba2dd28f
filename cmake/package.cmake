# cpack -G DEB: the Debian package of what `cmake --install` lays out, with /usr as prefix.
# Its dependencies come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Morvane developers <dev@morvane.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Tahoma-compatible face the skin is drawn with, a fallback for other scripts, and the
# colour emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-dejavu-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MORVANE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finger-operated messaging inbox for small phone screens")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvane shows text messages and e-mail as a skinned list for 240x320 and\n"
    "240x400 screens, in portrait and landscape, scrolled by dragging and\n"
    "flicking. It runs in a window of the desktop, or headless for scripts.\n"
    "It comes with morvane-store, which creates message stores, delivers\n"
    "messages, and imports and exports mbox files, Maildir trees and phone\n"
    "SMS backups.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
