# Test fixture: packs the Debian package of this build tree into OUT_DIR with CPack, so that the
# package tests check one package. Skipped (exit 77) where dpkg-deb is missing.
# Usage: cmake -DBUILD_DIR=... -DOUT_DIR=... -P BuildPackage.cmake
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
    message("dpkg-deb is missing (scripts/deps test installs it): no package built")
    cmake_language(EXIT 77)
endif()
get_filename_component(cmake_dir "${CMAKE_COMMAND}" DIRECTORY)
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${cmake_dir}/cpack" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT_DIR}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${status}")
endif()
file(REMOVE_RECURSE "${OUT_DIR}/_CPack_Packages")
