# Refreshes a copy of every translations/*.ts from the sources, as the update_translations target
# would, and fails when any text in it is unfinished: a source text without its translation.
file(GLOB ts_files ${SOURCE_DIR}/translations/*.ts)
if(NOT ts_files)
  message(FATAL_ERROR "no translations/*.ts in ${SOURCE_DIR}")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(ts ${ts_files})
  get_filename_component(name ${ts} NAME)
  file(COPY ${ts} DESTINATION ${OUT})
  execute_process(COMMAND ${LUPDATE} -I ${SOURCE_DIR} -I ${BUILD_DIR}/generated -locations none -no-obsolete
                          ${SOURCE_DIR}/app ${SOURCE_DIR}/teach ${SOURCE_DIR}/view -ts ${OUT}/${name}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${name}:\n${output}")
  endif()
  file(READ ${OUT}/${name} text)
  string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>[^<]*)?<translation type=\"unfinished\"" unfinished "${text}")
  if(unfinished)
    list(LENGTH unfinished count)
    string(REPLACE ";" "\n" unfinished "${unfinished}")
    message(FATAL_ERROR "${name}: ${count} text(s) without a translation; run "
                        "`cmake --build build --target update_translations`, then translate them:\n${unfinished}")
  endif()
endforeach()
