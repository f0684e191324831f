# Runs at the end of a folder install (cmake --install). Writes the desktop entry, which names the
# installed program by its absolute path, then the manifest: every file this install laid down,
# a plain name for those in the program's folder and an absolute path for the rest, each with its
# SHA-256 so that the uninstaller leaves alone what the user changed since.
# Set by Install.cmake: TICKLANE_APP_SUBDIR, TICKLANE_DATA_SUBDIR, TICKLANE_DESKTOP_TEMPLATE.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)  # install scripts run with no policies set

set(app_dir "${CMAKE_INSTALL_PREFIX}/${TICKLANE_APP_SUBDIR}/")
cmake_path(NORMAL_PATH app_dir)
set(data_dir "${TICKLANE_DATA_SUBDIR}")
if(NOT IS_ABSOLUTE "${data_dir}")
    set(data_dir "${CMAKE_INSTALL_PREFIX}/${data_dir}")
endif()
cmake_path(NORMAL_PATH data_dir)
set(destdir "$ENV{DESTDIR}")

file(READ "${TICKLANE_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@EXEC@" "\"${app_dir}Ticklane\" --user-folder --with-site --site-source live" entry "${entry}")
# The list of installed files names them without DESTDIR, as they will be once in place.
set(entry_file "${data_dir}/applications/ticklane.desktop")
file(WRITE "${destdir}${entry_file}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry_file}")
message(STATUS "Installing: ${destdir}${entry_file}")

set(manifest "# Files laid down by the Ticklane install; the uninstaller removes those still unchanged.\n")
set(listed "")
foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    set(file "${destdir}${path}")
    cmake_path(NORMAL_PATH path)
    if(path IN_LIST listed OR NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
        continue()
    endif()
    list(APPEND listed "${path}")
    cmake_path(GET path PARENT_PATH parent)
    if("${parent}/" STREQUAL "${app_dir}")
        cmake_path(GET path FILENAME path)
    endif()
    file(SHA256 "${file}" sum)
    string(APPEND manifest "${sum}  ${path}\n")
endforeach()
set(manifest_file "${app_dir}install.manifest")
file(WRITE "${destdir}${manifest_file}" "${manifest}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manifest_file}")
message(STATUS "Installing: ${destdir}${manifest_file}")
cmake_policy(POP)
