# The Debian package (`cpack -G DEB`, run by scripts/package) of what
# packaging/ installs. Its version is the project's.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "translates selected text with a language model on this computer")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMORA_PACKAGE_MAINTAINER})
# The accessibility bus, without which no selection can be read; desktops bring
# it. The GTK theme plugin lets the windows follow a GTK desktop's dark theme.
# Qt's Wayland platform, for a Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, qt6-gtk-platformtheme, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora translates the text selected in any application between Russian and
English: a global shortcut shows the translation in a small popup beside the
selection, others paste the translation over it or proofread English and write
the correction back. The language model runs entirely on the processor; it is
downloaded once into the user's data folder and checked file by file, and no
text leaves the machine.")

include(CPack)
