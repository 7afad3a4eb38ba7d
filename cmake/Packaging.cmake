# Packages of what cmake/Install.cmake installs: a Debian package and a tarball on Linux, an
# NSIS installer and a zip on Windows. `cpack` in a build folder makes them (scripts/package).
set(CPACK_PACKAGE_NAME zarvi)
set(CPACK_PACKAGE_VENDOR "Zarvi")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for customer-service operators")
# Lines under 80 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Zarvi is the desktop client for the operators of a customer-service desk\n"
  "that talks with its customers over WhatsApp: sign in, see your\n"
  "conversations and your departments' queues, take one and answer it with\n"
  "every kind of message, with live updates and desktop notifications.\n"
  "The package also holds zarvi-sandbox, a local back-end with a demo desk\n"
  "to try the client on.")
set(ZARVI_PACKAGE_CONTACT "Zarvi <dev@zarvi.dev>" CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT ${ZARVI_PACKAGE_CONTACT})
# Debug builds carry their symbols; a package does not need them.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Untested here: see docs/windows.md.
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Zarvi)
  set(CPACK_NSIS_PACKAGE_NAME Zarvi)
  set(CPACK_NSIS_DISPLAY_NAME Zarvi)
  # A Start-menu shortcut "Zarvi" to bin\zarvi.exe.
  set(CPACK_PACKAGE_EXECUTABLES zarvi Zarvi)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\zarvi.exe")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  if(ZARVI_ICON_ICO)
    # Rendered from data/icons/zarvi.svg by make_icons (data/CMakeLists.txt).
    file(TO_NATIVE_PATH ${ZARVI_ICON_ICO} ZARVI_ICON_ICO_NATIVE)
    string(REPLACE "\\" "\\\\" ZARVI_ICON_ICO_NATIVE "${ZARVI_ICON_ICO_NATIVE}")
    set(CPACK_NSIS_MUI_ICON ${ZARVI_ICON_ICO_NATIVE})
    set(CPACK_NSIS_MUI_UNIICON ${ZARVI_ICON_ICO_NATIVE})
  endif()
  # Qt's libraries, plugins and QML modules beside the programs.
  find_program(ZARVI_WINDEPLOYQT windeployqt HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
  if(ZARVI_WINDEPLOYQT)
    install(CODE "
      foreach(program zarvi.exe zarvi-sandbox.exe)
        execute_process(COMMAND \"${ZARVI_WINDEPLOYQT}\" --no-translations
          --qmldir \"${CMAKE_SOURCE_DIR}/src/ui\"
          \"\${CMAKE_INSTALL_PREFIX}/bin/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()")
  endif()
else()
  set(CPACK_GENERATOR DEB TGZ)

  set(CPACK_DEBIAN_PACKAGE_NAME zarvi)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs and modules link come from dpkg-shlibdeps; these are what they
  # load by name at run time, which it cannot see.
  set(ZARVI_DEBIAN_RUNTIME_DEPENDS
    # the QML modules the screens import, with the ones those import in turn (the Material
    # style's shapes and window, the file dialog's folder model)
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-dialogs qml6-module-qtquick-window
    qml6-module-qtquick-shapes qml6-module-qt-labs-folderlistmodel qml6-module-qtmultimedia
    # Qt's plugins: the windowing system, SVG images and icons, WebP stickers
    qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
    # GStreamer's elements: playback (base, good), the microphone's AAC encoder (bad) and its
    # PulseAudio source
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-pulseaudio)
  list(JOIN ZARVI_DEBIAN_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  # A Secret Service keeps the login token; the rest widens what plays and shows.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring, fonts-noto-color-emoji, gstreamer1.0-libav, gstreamer1.0-pipewire, qt6-wayland")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
