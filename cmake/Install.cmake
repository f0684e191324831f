# What `cmake --install` lays down: one folder with the program and its companions, plus a
# desktop entry and an icon where desktop menus look for them.
set(TICKLANE_DESKTOP_DATADIR "${CMAKE_INSTALL_DATADIR}" CACHE STRING
    "Data folder for the desktop entry and icon (relative to the prefix, or absolute)")

install(TARGETS Ticklane uninstall quotesite RUNTIME DESTINATION ${TICKLANE_INSTALL_DIR})
install(FILES
    "${PROJECT_SOURCE_DIR}/packaging/ReadMe.txt"
    "${PROJECT_SOURCE_DIR}/packaging/Install Notes.txt"
    "${PROJECT_SOURCE_DIR}/ui/resources/Software License Agreement.txt"
    "${PROJECT_SOURCE_DIR}/packaging/input.txt"
    "${PROJECT_SOURCE_DIR}/quotesite/listings.csv"
    DESTINATION ${TICKLANE_INSTALL_DIR})
install(FILES "${PROJECT_SOURCE_DIR}/packaging/ticklane.svg"
    DESTINATION "${TICKLANE_DESKTOP_DATADIR}/icons/hicolor/scalable/apps")

# The desktop entry names the installed program by its absolute path, known only at install time.
install(CODE "
    set(app_dir \"\${CMAKE_INSTALL_PREFIX}/${TICKLANE_INSTALL_DIR}/\")
    cmake_path(NORMAL_PATH app_dir)
    set(data_dir \"${TICKLANE_DESKTOP_DATADIR}\")
    if(NOT IS_ABSOLUTE \"\${data_dir}\")
        set(data_dir \"\${CMAKE_INSTALL_PREFIX}/\${data_dir}\")
    endif()
    file(READ \"${PROJECT_SOURCE_DIR}/packaging/ticklane.desktop.in\" entry)
    string(REPLACE \"@APP_DIR@\" \"\${app_dir}\" entry \"\${entry}\")
    file(MAKE_DIRECTORY \"\${data_dir}/applications\")
    file(WRITE \"\${data_dir}/applications/ticklane.desktop\" \"\${entry}\")
    message(STATUS \"Installing: \${data_dir}/applications/ticklane.desktop\")
")
