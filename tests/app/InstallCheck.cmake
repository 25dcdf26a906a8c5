# The install target puts the binaries, the icon and the desktop entry in place: installs the
# build tree BUILD_DIR into PREFIX (the test's own directory) and checks what arrived.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/tarlo bin/tarlo-cli share/applications/tarlo.desktop
        share/icons/hicolor/16x16/apps/tarlo.png share/icons/hicolor/32x32/apps/tarlo.png
        share/icons/hicolor/128x128/apps/tarlo.png)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/tarlo.desktop" entry)
if(NOT entry MATCHES "^\\[Desktop Entry\\]\n")
  message(FATAL_ERROR "the desktop entry does not start with its group")
endif()
foreach(line "Type=Application" "Name=Tarlo" "Exec=tarlo" "Icon=tarlo")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line '${line}'")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
