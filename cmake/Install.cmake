# Where an installed client and sandbox live. The programs find their parts relative to their
# own folder (<prefix>/bin/../lib/zarvi, <prefix>/bin/../share/zarvi/sandbox), so these
# folders are fixed here rather than taken from GNUInstallDirs, which Debian turns into
# lib/<triplet>.
set(ZARVI_INSTALL_BINDIR bin)
set(ZARVI_INSTALL_MODULEDIR lib/zarvi)
set(ZARVI_INSTALL_SANDBOXDIR share/zarvi/sandbox)
# Folders made on the way keep the usual modes whatever the umask of the one who installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zarvi zarvi-sandbox RUNTIME DESTINATION ${ZARVI_INSTALL_BINDIR})

# The modules loaded on demand; only the platforms that build them have them. A Windows DLL is
# a runtime file and goes beside the program, the first folder searched.
foreach(module zarvi_media zarvi_phone_validation)
  if(TARGET ${module})
    install(TARGETS ${module}
      LIBRARY DESTINATION ${ZARVI_INSTALL_MODULEDIR}
      RUNTIME DESTINATION ${ZARVI_INSTALL_BINDIR})
  endif()
endforeach()

# The sandbox's demo desk (with the desks beside it) and the media its fixtures point at.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sandbox/fixtures/ DESTINATION ${ZARVI_INSTALL_SANDBOXDIR}/fixtures)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sandbox/media/demo/ DESTINATION ${ZARVI_INSTALL_SANDBOXDIR}/media)

# The launcher entry, the icons and the AppStream description.
add_subdirectory(${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/data)
