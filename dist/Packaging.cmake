# The Debian package: cpack -G DEB (scripts/package) packs what "cmake --install" installs,
# under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quantar-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quantar Manager developers")
set(CPACK_PACKAGE_CONTACT "Quantar Manager developers <service@quantar-lighting.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for Quantar LED fixtures")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quantar-manager_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quantar-lighting.example/")
# The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# usbutils: the doctor's advice runs lsusb.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, usbutils")
# CPack puts the summary first and indents these lines; an empty line parts paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quantar Manager finds Quantar LED fixtures on USB, which hang on an FTDI
USB-to-serial bridge, and shows their identity and versions. It sets their
DMX address, DMX mode and fan mode, reads their service and error logs, runs
actions such as identify, restart and factory reset, and updates their
firmware through the fixtures' bootloaders.

The package holds the window (quantar-manager), the command line (quantar),
a simulated fixture on a pseudo-terminal (quantar-sim) and a udev rule that
lets the user at the seat and the plugdev group use the bridges without
root.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/dist/debian/postinst ${CMAKE_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The members' times come from the sources (SOURCE_DATE_EPOCH), so one commit gives one package.
configure_file(${CMAKE_SOURCE_DIR}/dist/CPackProjectConfig.cmake.in
               ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
