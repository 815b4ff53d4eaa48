# The installed layout and the Debian package. The programs find their shared
# files from their own place (platform/InstalledFiles): PREFIX/share/kaze next
# to PREFIX/bin when installed, share/kaze of the build folder in a build tree,
# which is made here of links to the sources.
include(GNUInstallDirs)

set(KAZE_SHARED_DIR ${CMAKE_INSTALL_DATADIR}/kaze)
set(KAZE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kaze)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/kaze)
foreach(shared workspace web)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${shared} ${CMAKE_BINARY_DIR}/share/kaze/${shared} SYMBOLIC)
endforeach()

install(TARGETS kaze kaze-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/workspace/ DESTINATION ${KAZE_SHARED_DIR}/workspace)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/web/study DESTINATION ${KAZE_SHARED_DIR}/web)
# Only the packages a study's page runs on; the browser test's driver stays out.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/web/node_modules/jspsych ${CMAKE_SOURCE_DIR}/web/node_modules/@jspsych
                  ${CMAKE_SOURCE_DIR}/web/node_modules/@jspsych-contrib
        DESTINATION ${KAZE_SHARED_DIR}/web/node_modules
        PATTERN "src" EXCLUDE PATTERN "*.map" EXCLUDE PATTERN "README.md" EXCLUDE)

# The docs, the licence and Debian's copyright file.
file(GLOB kaze_docs ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/NOTICE ${kaze_docs}
        DESTINATION ${KAZE_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${KAZE_DOC_DIR})

# The man pages with the program's version in their header, compressed as Debian wants them.
set(kaze_man_pages "")
foreach(page kaze.1 kaze-data.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "gzip -9n < '${CMAKE_BINARY_DIR}/man/${page}' > '${compressed}'"
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND kaze_man_pages ${compressed})
endforeach()
add_custom_target(kaze_man ALL DEPENDS ${kaze_man_pages})
install(FILES ${kaze_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's version is the program's: the changelog's latest entry must name it.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog kaze_changelog_top LIMIT_COUNT 1)
if(NOT kaze_changelog_top MATCHES "^kaze \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins \"${kaze_changelog_top}\": its latest entry must be version "
                      "${PROJECT_VERSION}, the project's VERSION")
endif()
set(kaze_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${kaze_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n < '${CMAKE_SOURCE_DIR}/packaging/changelog' > '${kaze_changelog}'"
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(kaze_changelog ALL DEPENDS ${kaze_changelog})
install(FILES ${kaze_changelog} DESTINATION ${KAZE_DOC_DIR})

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaze)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The LumiveraKAZE developers <developers@kaze.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphics workstation for mental-rotation studies")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "LumiveraKAZE builds 3D objects from flat polygons, photographs chosen\nviews into images, composes same/different slides and runs the timed\nslide show for subjects one after another. kaze-data analyses the\nanswer logs, exports BIDS and an online version of the study.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts are built into the programs; plplot draws its PNG plots through
# its cairo driver, which it loads at run time, so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "plplot-driver-cairo")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
