# The Debian package (scripts/package): the three programs and the data files under /usr, with the
# Qt runtime libraries as dependencies found from the binaries themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ultrik2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ultrik-2.Ruririz")
set(CPACK_PACKAGE_CONTACT "Ultrik-2.Ruririz developers <ultrik2@ruririz.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program of the ULTRIK-2 ultrasonic testers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the synopsis; this is the extended description under it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Reads the measurement archive of ULTRIK-2.1 and ULTRIK-2.2 instruments over\n"
  "USB into projects and shows strength, density, elastic modulus, sound index,\n"
  "speed and crack depth with their statistics and signals. Writes PDF reports,\n"
  "edits the instrument's material table, sets its clock and shows its screen,\n"
  "in Russian or English. Includes ultrik2-cli and the instrument emulator\n"
  "ultrik2-emulator.")
# dpkg-shlibdeps finds the libraries the programs link; the platform plugin is loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libxlsxwriter4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
