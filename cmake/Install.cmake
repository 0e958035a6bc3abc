# Installing: the programs, their report layouts, desktop entries, icons,
# AppStream metadata and man pages, and a Debian package of all of it.
# A program added later needs one line in tessivar_programs below.

set(dist ${PROJECT_SOURCE_DIR}/dist)
set(tessivar_programs tessivar tessivar-admin)
if(TARGET tessivar-compact)
  list(APPEND tessivar_programs tessivar-compact)
endif()

install(TARGETS ${tessivar_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/reports/layouts/History_Report.QR2
        DESTINATION ${TESSIVAR_INSTALL_DATA_DIR}/Reports)

# The texts that name the version or the data folder are filled in here.
set(DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tessivar)
set(generated ${CMAKE_BINARY_DIR}/dist)
configure_file(${dist}/org.tessivar.Tessivar.metainfo.xml ${generated}/org.tessivar.Tessivar.metainfo.xml @ONLY)
install(FILES ${generated}/org.tessivar.Tessivar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(program IN LISTS tessivar_programs)
  configure_file(${dist}/man/${program}.1 ${generated}/man/${program}.1 @ONLY)
  install(FILES ${generated}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# A desktop entry for each program with windows.
install(FILES ${dist}/org.tessivar.Tessivar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET tessivar-compact)
  install(FILES ${dist}/org.tessivar.TessivarCompact.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

install(FILES ${dist}/icons/tessivar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${dist}/icons/tessivar-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tessivar.png)
endforeach()

# The Debian package. Its run-time dependencies are computed from the
# programs' shared libraries by dpkg-shlibdeps; only what the programs open
# at run time without linking (fonts, the Qt platform plugin for X) is named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivar)
set(CPACK_PACKAGE_VERSION ${TESSIVAR_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tessivar developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop document vault with versions and history")
set(CPACK_PACKAGE_DESCRIPTION "Tessivar keeps an office's documents in one vault on an SQLite file or a\nPostgreSQL server, with check-out, versions and a history report.\nIncludes the vault tool tessivar-admin.")
set(CPACK_PACKAGE_CONTACT "The Tessivar developers <tessivar@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-crosextra-carlito, fonts-liberation2")
set(CPACK_STRIP_FILES ON)
include(CPack)
