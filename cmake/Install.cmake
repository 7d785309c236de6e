# Sorvane as a desktop application: the icon rendered from its SVG, the install rules, the
# Debian package, and the tests that check all three.
include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS Svg)

set(SORVANE_APP_ID io.github.sorvane.Sorvane)

# The window library is private to the program: it lives in its own folder and the program
# finds it through a run path relative to itself, so an installed tree works from any prefix.
set(SORVANE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/sorvane)
if(CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND CMAKE_LIBRARY_ARCHITECTURE)
  # Debian's place for a package's private libraries, where ldconfig never looks.
  set(SORVANE_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/sorvane)
endif()
file(RELATIVE_PATH bin_to_private_lib /${CMAKE_INSTALL_BINDIR} /${SORVANE_PRIVATE_LIBDIR})
set_target_properties(sorvane PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN/${bin_to_private_lib}")

# The hicolor PNG sizes, rendered from the SVG at build time; the window takes its icon
# from the same pictures.
add_executable(render_icon ${PROJECT_SOURCE_DIR}/tools/render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Svg Qt6::Gui)
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/${SORVANE_APP_ID}.svg)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_sizes 16 32 48 64 128 256)
set(icon_pngs)
foreach(size ${icon_sizes})
  list(APPEND icon_pngs ${icon_dir}/hicolor/${size}x${size}/apps/${SORVANE_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND render_icon ${icon_svg} ${icon_dir} ${icon_sizes}
  DEPENDS render_icon ${icon_svg}
  COMMENT "Rendering the icon" VERBATIM)
qt_add_resources(sorvane_shell app_icon PREFIX / BASE ${icon_dir} FILES ${icon_pngs})

# Debian wants the manual page and the changelog compressed without a time stamp.
set(man_gz ${CMAKE_BINARY_DIR}/man/sorvane.1.gz)
set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
foreach(pair "docs/sorvane.1|${man_gz}" "resources/debian/changelog|${changelog_gz}")
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 output)
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/${source} ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
endforeach()
add_custom_target(desktop_files ALL DEPENDS ${icon_pngs} ${man_gz} ${changelog_gz})

install(TARGETS sorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sorvane_gui LIBRARY DESTINATION ${SORVANE_PRIVATE_LIBDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES resources/${SORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${SORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${icon_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES resources/sorvane.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME sorvane)
install(FILES resources/debian/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sorvane)

set(SORVANE_MAINTAINER "Sorvane developers <sorvane@users.noreply.github.com>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SORVANE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/sorvane/sorvane)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Native Wayland windows; without it Qt falls back to X11 through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# CPack indents the lines after the summary and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "graphical disk usage analyzer with a pie chart
Sorvane shows where the space on a disk has gone. For a folder it adds up the
sizes of everything below it and draws the folder's entries as the slices of a
pie, largest first, with a legend and the drive's free space. A click on a
slice descends into that folder.

It also prints a plain listing for scripts and a one-page report as text or
PDF.")
include(CPack)

if(SORVANE_PACKAGE_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/package/package_tests.cmake)
endif()
