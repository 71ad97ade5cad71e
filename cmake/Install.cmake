# Installs the headers, the shared library, a CMake package (find_package(pemko) gives
# pemko::pemko) and a pkg-config file. Sanitized builds are for tests and are not installed.
include(CMakePackageConfigHelpers)

install(TARGETS pemko EXPORT pemkoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pemko.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pemko/detector.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pemko)

set(PEMKO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pemko)
install(EXPORT pemkoTargets NAMESPACE pemko:: DESTINATION ${PEMKO_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/pemkoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pemkoConfig.cmake INSTALL_DESTINATION ${PEMKO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pemkoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pemkoConfig.cmake ${PROJECT_BINARY_DIR}/pemkoConfigVersion.cmake
  DESTINATION ${PEMKO_CMAKE_DIR})

# The prefix is found relative to the .pc file, so an install moved with --prefix still works.
file(RELATIVE_PATH PEMKO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/pemko.pc.in ${PROJECT_BINARY_DIR}/pemko.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pemko.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
