# `cpack -G DEB` in the build folder makes korvex_<version>_<arch>.deb. The libraries it needs are
# worked out from the binaries by dpkg-shlibdeps; the fonts the texts need are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Korvex developers")
set(CPACK_PACKAGE_CONTACT "Korvex maintainers <maintainers@users.noreply.c-seed-c6f9053b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "advisor for single-zero roulette")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvex replays the spin history a player enters through ten betting\n"
    "strategies, combines them into one advice (chips per number for the next\n"
    "spin) and can place it in a casino client with the mouse. Every input is\n"
    "kept in a session journal, so a session can be resumed after a crash and\n"
    "its advice checked afterwards with korvex-replay. The statistics server\n"
    "korvex-statd comes with a systemd user unit.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${KORVEX_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-color-emoji, fonts-symbola")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
