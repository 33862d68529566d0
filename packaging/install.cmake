# What `cmake --install` puts where, and the Debian package that cpack
# makes of it (cpack -G DEB in the build directory).
include(GNUInstallDirs)
set(LAUNCHER_PACKAGE java-app-launcher)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${LAUNCHER_PACKAGE})

# The programs side by side in bin/: launcher-pack takes the launcher-unix
# beside itself when --launcher is not given.
install(TARGETS launcher-unix launcher-mac launcher-pack RUNTIME
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages, generated from docs/manual.md by scripts/manPages and
# kept in docs/man/, installed compressed as Debian wants them;
# launcher-mac's page is launcher-unix's.
set(LAUNCHER_MAN_PAGES launcher-pack launcher-unix)
set(LAUNCHER_MAN_OUTPUTS)
foreach(page ${LAUNCHER_MAN_PAGES})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  list(APPEND LAUNCHER_MAN_OUTPUTS ${compressed})
endforeach()
set(LAUNCHER_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${LAUNCHER_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${LAUNCHER_CHANGELOG}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(launcher-doc-files ALL
                  DEPENDS ${LAUNCHER_MAN_OUTPUTS} ${LAUNCHER_CHANGELOG})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
file(CREATE_LINK launcher-unix.1.gz ${CMAKE_BINARY_DIR}/man/launcher-mac.1.gz
     SYMBOLIC)
install(FILES ${LAUNCHER_MAN_OUTPUTS} ${CMAKE_BINARY_DIR}/man/launcher-mac.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/launcher-pack.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME launcher-pack)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/manual.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright ${LAUNCHER_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${LAUNCHER_PACKAGE})

set(CPACK_PACKAGE_NAME ${LAUNCHER_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Launcher maintainers <launcher-maintainers@localhost.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Packing a program with --runtime links a runtime with a JDK's jlink and
# jdeps; the packed programs otherwise find the Java installed where they
# run.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "default-jdk-headless")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "native launchers for Java applications, and a packer for them")
# The synopsis is the summary above; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "launcher-pack joins a launcher program and a Java application's jars into
one executable file that starts the application like any other program:
it finds a Java runtime (or carries one of its own), reads the launch
directives packed with it, and can keep a start-up cache so that the
application starts faster from its second launch on.")
include(CPack)
