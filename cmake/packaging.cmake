# Release packages, made by CPack (scripts/package): a zip for Windows players with the module,
# highwater-history and a README, and a Linux tarball that also holds corvanhost to run it.
install(TARGETS HighWater LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(TARGETS highwater-history RUNTIME DESTINATION .)
if(NOT WIN32)
  install(TARGETS corvanhost RUNTIME DESTINATION .)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux)
endif()
set(CPACK_PACKAGE_NAME HighWater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME HighWater-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
