# What `cmake --install` lays down: one folder with the program and its companions, plus a
# desktop entry and an icon where desktop menus look for them, and a manifest of all of it that
# the uninstaller works from. The Debian package lays the same files out its own way
# (cmake/Package.cmake, component "deb"); these rules are the default component.
set(TICKLANE_DESKTOP_DATADIR "${CMAKE_INSTALL_DATADIR}" CACHE STRING
    "Data folder for the desktop entry and icon (relative to the prefix, or absolute)")

set(TICKLANE_DOCUMENTS
    "${PROJECT_SOURCE_DIR}/packaging/ReadMe.txt"
    "${PROJECT_SOURCE_DIR}/packaging/Install Notes.txt"
    "${PROJECT_SOURCE_DIR}/ui/resources/Software License Agreement.txt")
set(TICKLANE_SAMPLE_PORTFOLIO "${PROJECT_SOURCE_DIR}/packaging/input.txt")
set(TICKLANE_LISTINGS "${PROJECT_SOURCE_DIR}/quotesite/listings.csv")
set(TICKLANE_SOURCE_DESCRIPTIONS "${PROJECT_SOURCE_DIR}/quotesite/descriptions")
set(TICKLANE_ICON "${PROJECT_SOURCE_DIR}/packaging/ticklane.svg")

install(TARGETS Ticklane ticklane-window uninstall quotesite RUNTIME DESTINATION ${TICKLANE_INSTALL_DIR})
install(FILES ${TICKLANE_DOCUMENTS} ${TICKLANE_SAMPLE_PORTFOLIO} ${TICKLANE_LISTINGS}
    DESTINATION ${TICKLANE_INSTALL_DIR})
install(FILES "${TICKLANE_ICON}" DESTINATION "${TICKLANE_DESKTOP_DATADIR}/icons/hicolor/scalable/apps")
# The quote site's built-in source descriptions, beside it, where it looks first (and where the
# uninstaller finds them by name).
file(GLOB TICKLANE_SOURCE_DESCRIPTION_FILES CONFIGURE_DEPENDS "${TICKLANE_SOURCE_DESCRIPTIONS}/*.source")
install(FILES ${TICKLANE_SOURCE_DESCRIPTION_FILES} DESTINATION ${TICKLANE_INSTALL_DIR})

# The desktop entry and the manifest are written at install time, when the prefix is known.
install(CODE "
    set(TICKLANE_APP_SUBDIR \"${TICKLANE_INSTALL_DIR}\")
    set(TICKLANE_DATA_SUBDIR \"${TICKLANE_DESKTOP_DATADIR}\")
    set(TICKLANE_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/ticklane.desktop.in\")
")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallManifest.cmake")
