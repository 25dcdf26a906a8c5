# The Debian package: CPack (configured in BUILD_DIR) makes tarlo_VERSION_ARCH.deb in OUT (the
# test's own directory); it must hold every installed file under /usr, declare the Qt libraries
# it links (dpkg-shlibdeps) and the window-system plugins it loads, and, where lintian is
# installed, pass it without errors or warnings.
include(${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake)
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND cpack -G DEB -B "${OUT}" --config "${BUILD_DIR}/CPackConfig.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${OUT}/tarlo_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${OUT}/*.deb")
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE contents RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${deb}")
endif()
foreach(path ${TARLO_INSTALLED_FILES})
  string(FIND "${contents}" " ./usr/${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not in the package: /usr/${path}\n${contents}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --field "${deb}" Package Version Depends OUTPUT_VARIABLE fields)
foreach(expected "Package: tarlo\n" "Version: ${VERSION}\n" "libqt6widgets6 (>= " "libqt6network6 (>= "
        "libc6 (>= " "qt6-qpa-plugins")
  string(FIND "${fields}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's control fields lack '${expected}':\n${fields}")
  endif()
endforeach()

find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian finds errors or warnings:\n${output}")
  endif()
else()
  message(STATUS "lintian is not installed: the package was not checked with it")
endif()
file(REMOVE_RECURSE "${OUT}")
