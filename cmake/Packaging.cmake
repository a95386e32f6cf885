# The device's Debian package (`cmake --build --preset release --target package`, or
# scripts/package.sh): the launcher and vlx-tool, the resources, the service, the udev and polkit
# rules and the deployment settings. The development tools (device simulator, content server,
# bundle maker) are not installed: a device never runs them.
# No key goes in: the default documents are shipped as their plain sources and encrypted on the
# device with its own key by `vlx-tool provision`.
include(GNUInstallDirs)

install(TARGETS vlx-launcher vlx-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(share "${CMAKE_INSTALL_DATADIR}/vlx-launcher")
install(DIRECTORY resources/Audio resources/Image resources/Prefab resources/Scene DESTINATION "${share}")
install(DIRECTORY resources/Config/ DESTINATION "${share}/Config" FILES_MATCHING PATTERN "*.json")
# It holds the operator PIN's and the staff cards' hashes: never readable by every user (the
# maintainer script gives it to the launcher's group once that exists).
install(FILES packaging/device.toml DESTINATION /etc/vlx-launcher PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(FILES packaging/vlx-launcher.service DESTINATION /lib/systemd/system)
install(FILES packaging/60-vlx-launcher.rules DESTINATION /lib/udev/rules.d)
install(FILES packaging/50-vlx-launcher.rules DESTINATION "${CMAKE_INSTALL_DATADIR}/polkit-1/rules.d")

set(doc "${CMAKE_INSTALL_DATADIR}/doc/vlx-launcher")
set(VERSION "${PROJECT_VERSION}")
configure_file(packaging/debian/changelog "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  COMMAND gzip -9nf -k "${PROJECT_BINARY_DIR}/packaging/changelog"
  DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog")
add_custom_target(vlx_package_docs ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz" packaging/debian/copyright README.md
  DESTINATION "${doc}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vlx-launcher)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_CONTACT "vlx-launcher developers <devices@vlx-launcher.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the shooting-training device")
set(CPACK_PACKAGE_DESCRIPTION "The full-screen launcher of the shooting-training device: it reads the
acoustic sensor board and the arcade keypad, downloads contents from the
maker's content server and runs them. Runs as a kiosk service with a
watchdog; vlx-tool keeps the device's stored files and provisions its keys.")
# Libraries from the programs themselves; the compositor, the font, what SDL loads at run time to
# draw in it and the packaging's own steps are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, cage, seatd, xwayland, fonts-nanum, libegl1, libgl1-mesa-dri, libwayland-client0, libwayland-cursor0, libwayland-egl1, libxkbcommon0, polkitd, systemd, udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${PROJECT_SOURCE_DIR}/packaging/debian/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/prerm;${PROJECT_SOURCE_DIR}/packaging/debian/postrm;${PROJECT_SOURCE_DIR}/packaging/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
