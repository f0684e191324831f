# The Debian package: the install rules of component "deb" lay the program out as a distribution
# package does (/usr/lib/ticklane, a launcher in /usr/bin, menu entry, icon, metadata and manual
# pages under /usr/share), and CPack's DEB generator packs exactly that component. A folder
# install (cmake --install, scripts/install) never runs these rules.

set(TICKLANE_PACKAGE_NAME ticklane)
set(TICKLANE_MAINTAINER "Ticklane developers <ticklane@example.org>")
# Placeholders until the project has a public home; the AppStream id is its reverse name.
set(TICKLANE_HOMEPAGE "https://ticklane.example.org")
set(TICKLANE_APPSTREAM_ID "org.example.ticklane")
set(TICKLANE_PACKAGE_LIBDIR "lib/ticklane")
# The private libraries go one folder further down: a library directly below /usr/lib would have
# CPack add ldconfig calls to the maintainer scripts, which a private folder has no use for.
set(TICKLANE_PACKAGE_PRIVATE_LIBDIR "${TICKLANE_PACKAGE_LIBDIR}/private")
set_property(TARGET Ticklane ticklane-window quotesite APPEND PROPERTY INSTALL_RPATH "$ORIGIN/private")
set(TICKLANE_PACKAGE_DOCDIR "share/doc/${TICKLANE_PACKAGE_NAME}")
set(TICKLANE_PACKAGE_OUT "${PROJECT_BINARY_DIR}/package")

# Manual pages from their scdoc sources, and the changelog, gzipped as Debian wants them. Without
# scdoc there is no package to make (scripts/deps package installs it).
find_program(SCDOC_COMMAND scdoc)
find_program(GZIP_COMMAND gzip)
if(NOT SCDOC_COMMAND OR NOT GZIP_COMMAND)
    message(STATUS "scdoc or gzip not found: no manual pages and no Debian package")
    return()
endif()
set(TICKLANE_MAN_PAGES "")
foreach(page ticklane quotesite)
    set(source "${PROJECT_SOURCE_DIR}/packaging/man/${page}.1.scd")
    set(roff "${TICKLANE_PACKAGE_OUT}/man/${page}.1")
    add_custom_command(OUTPUT "${roff}" "${roff}.gz"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${TICKLANE_PACKAGE_OUT}/man"
        COMMAND sh -c "\"$0\" < \"$1\" > \"$2\" && \"$3\" -9n -c \"$2\" > \"$2.gz\""
            "${SCDOC_COMMAND}" "${source}" "${roff}" "${GZIP_COMMAND}"
        DEPENDS "${source}" VERBATIM)
    list(APPEND TICKLANE_MAN_PAGES "${roff}.gz")
endforeach()
add_custom_command(OUTPUT "${TICKLANE_PACKAGE_OUT}/changelog.gz"
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" "${GZIP_COMMAND}"
        "${PROJECT_SOURCE_DIR}/packaging/changelog" "${TICKLANE_PACKAGE_OUT}/changelog.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog" VERBATIM)
add_custom_target(ticklane_package_files ALL
    DEPENDS ${TICKLANE_MAN_PAGES} "${TICKLANE_PACKAGE_OUT}/changelog.gz")

# Files whose text depends on the package layout.
file(READ "${PROJECT_SOURCE_DIR}/packaging/ticklane.desktop.in" desktop_entry)
string(REPLACE "@EXEC@" "ticklane --with-site" desktop_entry "${desktop_entry}")
file(CONFIGURE OUTPUT "${TICKLANE_PACKAGE_OUT}/ticklane.desktop" CONTENT "${desktop_entry}")
set(APPSTREAM_ID "${TICKLANE_APPSTREAM_ID}")
set(SCREENSHOT_URL "${TICKLANE_HOMEPAGE}/docs/quotes.png")
configure_file("${PROJECT_SOURCE_DIR}/packaging/ticklane.metainfo.xml"
    "${TICKLANE_PACKAGE_OUT}/ticklane.metainfo.xml" @ONLY)
file(CREATE_LINK "../${TICKLANE_PACKAGE_LIBDIR}/quotesite" "${TICKLANE_PACKAGE_OUT}/quotesite"
    SYMBOLIC)

set(deb COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS Ticklane ticklane-window uninstall quotesite RUNTIME DESTINATION ${TICKLANE_PACKAGE_LIBDIR} ${deb})
install(TARGETS ticklane_platform ticklane_quote ticklane_program
    LIBRARY DESTINATION ${TICKLANE_PACKAGE_PRIVATE_LIBDIR} NAMELINK_SKIP
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${deb})
install(FILES ${TICKLANE_SAMPLE_PORTFOLIO} ${TICKLANE_LISTINGS}
    DESTINATION ${TICKLANE_PACKAGE_LIBDIR} ${deb})
install(FILES ${TICKLANE_SOURCE_DESCRIPTION_FILES} DESTINATION ${TICKLANE_PACKAGE_LIBDIR} ${deb})
install(PROGRAMS "${PROJECT_SOURCE_DIR}/packaging/ticklane.sh" DESTINATION bin
    RENAME ticklane ${deb})
install(FILES "${TICKLANE_PACKAGE_OUT}/quotesite" DESTINATION bin ${deb})
install(FILES "${TICKLANE_PACKAGE_OUT}/ticklane.desktop" DESTINATION share/applications ${deb})
install(FILES "${TICKLANE_ICON}" DESTINATION share/icons/hicolor/scalable/apps ${deb})
install(FILES "${TICKLANE_PACKAGE_OUT}/ticklane.metainfo.xml" DESTINATION share/metainfo ${deb})
install(FILES ${TICKLANE_MAN_PAGES} DESTINATION share/man/man1 ${deb})
# The quote site as an office service: the unit where the distribution keeps package units, its
# settings as a conffile. Nothing enables or starts it: the package has no maintainer scripts.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/quotesite.service" DESTINATION /lib/systemd/system
    ${deb})
install(FILES "${PROJECT_SOURCE_DIR}/packaging/quotesite.default" DESTINATION /etc/default
    RENAME quotesite ${deb})
install(FILES "${PROJECT_SOURCE_DIR}/packaging/ReadMe.txt"
    "${PROJECT_SOURCE_DIR}/ui/resources/Software License Agreement.txt"
    "${PROJECT_SOURCE_DIR}/packaging/copyright" "${TICKLANE_PACKAGE_OUT}/changelog.gz"
    DESTINATION ${TICKLANE_PACKAGE_DOCDIR} ${deb})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TICKLANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TICKLANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delayed and real-time stock quotes for portfolios")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Ticklane;deb;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TICKLANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries dpkg-shlibdeps finds: the SQLite driver Qt SQL loads as a plug-in for the
# quote site's day's path, which no linker sees; and libsecret, which QtKeychain loads when it
# runs to reach the Secret Service. A secret store to answer is the desktop's.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libsecret-1-0")
# xdg-open opens the chart pages in the desktop's browser (without it a box says so).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager | keepassxc, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/platform"
    "${PROJECT_BINARY_DIR}/quote")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/conffiles")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ticklane fetches quotes for the ticker symbols of portfolio files and shows
them in colour-coded grids: delayed quotes with the counts of advancing,
declining and unchanged symbols, and real-time quotes with bid, ask and
after-hours changes. It sorts, refreshes on a timer, opens chart pages and
edits portfolio files; a headless mode prints the quotes for scripts.

The local quote site quotesite comes with it and simulates a market, so
Ticklane works without any outside service.")
include(CPack)
