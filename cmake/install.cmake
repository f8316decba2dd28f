# What `cmake --install` lays out under the prefix (and DESTDIR), and the Debian package that
# `cpack -G DEB` makes of the same files:
#   bin/morvane, bin/morvane-store
#   lib/ARCH/morvane/mms.so            the MMS settings module the inbox loads at run time
#   share/morvane/inbox/...            the skin (the program finds it from bin/, see
#                                      platform/sys/module.h)
#   share/applications, share/icons/hicolor, share/metainfo
#   share/man/man1, share/bash-completion/completions, share/doc/morvane
set(MORVANE_APP_ID org.morvane.Morvane)
# Installing and packaging take the build as it is (cmake --install never builds): the test
# that packages the build must not start building what another test runs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(MORVANE_HOMEPAGE "https://morvane.org" CACHE STRING
    "The project's home page, named in the AppStream metadata")
set(MORVANE_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(MORVANE_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

if(TARGET morvane)
  install(TARGETS morvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS mms LIBRARY DESTINATION ${MORVANE_INSTALL_MODULEDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/skin/inbox DESTINATION ${CMAKE_INSTALL_DATADIR}/morvane
          FILES_MATCHING PATTERN "*.png")
endif()
if(TARGET morvane-store)
  install(TARGETS morvane-store RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The desktop's icons: the program's own icon (icon 128 of the skin), drawn by the skin
# generator at each size of the hicolor theme.
set(MORVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
if(TARGET skingen)
  set(icon_files "")
  foreach(size ${MORVANE_ICON_SIZES})
    list(APPEND icon_files ${MORVANE_PACKAGING_OUT}/icons/${size}x${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
                     COMMAND skingen --icons ${MORVANE_PACKAGING_OUT}/icons
                     DEPENDS skingen
                     COMMENT "Drawing the desktop icons")
  add_custom_target(morvane_desktop_icons ALL DEPENDS ${icon_files})
  foreach(size ${MORVANE_ICON_SIZES})
    install(FILES ${MORVANE_PACKAGING_OUT}/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${MORVANE_APP_ID}.png)
  endforeach()
endif()

# AppStream metadata: one screenshot for each picture of docs/screenshots, captioned from its
# name ("folder-dialog-landscape.png": "Folder dialog, landscape").
file(GLOB MORVANE_SCREENSHOTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/screenshots/*.png)
list(SORT MORVANE_SCREENSHOTS)
# The message page first: it is the one a catalogue shows.
list(FILTER MORVANE_SCREENSHOTS EXCLUDE REGEX "/message-page-portrait\\.png$")
list(INSERT MORVANE_SCREENSHOTS 0 ${CMAKE_SOURCE_DIR}/docs/screenshots/message-page-portrait.png)
set(MORVANE_METAINFO_SCREENSHOTS "")
set(kind " type=\"default\"")
foreach(shot ${MORVANE_SCREENSHOTS})
  get_filename_component(name ${shot} NAME)
  get_filename_component(stem ${shot} NAME_WE)
  string(REGEX REPLACE "-(portrait|landscape)$" "" what ${stem})
  string(REGEX MATCH "(portrait|landscape)$" orientation ${stem})
  string(REPLACE "-" " " what ${what})
  string(SUBSTRING ${what} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${what} 1 -1 rest)
  string(APPEND MORVANE_METAINFO_SCREENSHOTS
         "    <screenshot${kind}>\n"
         "      <caption>${first}${rest}, ${orientation}</caption>\n"
         "      <image>${MORVANE_HOMEPAGE}/screenshots/${name}</image>\n"
         "    </screenshot>\n")
  set(kind "")
endforeach()
# The date of this version in packaging/changelog.
set(MORVANE_RELEASE_DATE 2027-01-04)
configure_file(${MORVANE_PACKAGING}/${MORVANE_APP_ID}.metainfo.xml.in
               ${MORVANE_PACKAGING_OUT}/${MORVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${MORVANE_PACKAGING_OUT}/${MORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MORVANE_PACKAGING}/${MORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Manuals and the changelog go compressed, as Debian keeps them (man reads both forms).
find_program(MORVANE_GZIP gzip REQUIRED)
set(compressed "")
foreach(page morvane.1 morvane-store.1)
  add_custom_command(OUTPUT ${MORVANE_PACKAGING_OUT}/${page}.gz
                     COMMAND ${MORVANE_GZIP} -9n -c ${MORVANE_PACKAGING}/${page} >
                             ${MORVANE_PACKAGING_OUT}/${page}.gz
                     DEPENDS ${MORVANE_PACKAGING}/${page})
  list(APPEND compressed ${MORVANE_PACKAGING_OUT}/${page}.gz)
  install(FILES ${MORVANE_PACKAGING_OUT}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${MORVANE_PACKAGING_OUT}/changelog.gz
                   COMMAND ${MORVANE_GZIP} -9n -c ${MORVANE_PACKAGING}/changelog >
                           ${MORVANE_PACKAGING_OUT}/changelog.gz
                   DEPENDS ${MORVANE_PACKAGING}/changelog)
list(APPEND compressed ${MORVANE_PACKAGING_OUT}/changelog.gz)
add_custom_target(morvane_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${MORVANE_PACKAGING_OUT}/changelog.gz ${MORVANE_PACKAGING}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${MORVANE_PACKAGING}/morvane-store.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME morvane-store)

include(${CMAKE_SOURCE_DIR}/cmake/package.cmake)
