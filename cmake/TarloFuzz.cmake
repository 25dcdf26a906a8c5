# The libFuzzer targets. libFuzzer needs clang, while the trees are built with the default compiler,
# so the Qt-free libraries a fuzzer uses are compiled once more with clang for the fuzzers: each
# source file is a build step of its own (in parallel with the rest of the tree, as Ninja sees
# every step), each library becomes one archive, shared by every fuzzer that links it.
#
# tarlo_add_fuzzer(name ENTRY entry.cpp LIBS core-library...): the fuzzer
# ${PROJECT_BINARY_DIR}/fuzz/name, built by the target `name` (part of the default build), linking
# the libraries of tarlo_core_library its entry uses, and every library they link.
# TARLO_FUZZ_CXX is the clang++ used (empty when there is none: then no fuzzer is built).

find_program(TARLO_FUZZ_CXX NAMES clang++ clang++-14 DOC "clang++ for the libFuzzer targets")
if(NOT TARLO_FUZZ_CXX)
  message(STATUS "clang++ not found: the fuzzers are not built and their tests are skipped")
endif()

# As the sanitizer tree's core: optimised a little, assertions on, line tables for the reports
# (-g1, as the tree); the fuzzer's own coverage instrumentation on every file.
set(TARLO_FUZZ_FLAGS -std=c++20 -O1 -g1 -ffp-contract=off -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined)

# The archive of target's sources compiled with clang for the fuzzers; its path in out_var.
function(tarlo_fuzz_library target out_var)
  set(dir ${PROJECT_BINARY_DIR}/fuzz/${target})
  set(archive ${dir}/lib${target}.a)
  set(${out_var} ${archive} PARENT_SCOPE)
  if(TARGET ${target}_fuzz)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(objects)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
    get_filename_component(stem ${source} NAME_WE)
    set(object ${dir}/${stem}.o)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
    add_custom_command(OUTPUT ${object}
                       COMMAND ${TARLO_FUZZ_CXX} ${TARLO_FUZZ_FLAGS} -I ${PROJECT_SOURCE_DIR} -MD -MF ${object}.d
                               -c ${source} -o ${object}
                       DEPENDS ${source} DEPFILE ${object}.d
                       COMMENT "Building CXX object ${shown} for the fuzzers" VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  add_custom_command(OUTPUT ${archive}
                     COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
                     COMMAND ${CMAKE_AR} qcs ${archive} ${objects}
                     DEPENDS ${objects} COMMENT "Linking ${target} for the fuzzers" VERBATIM)
  add_custom_target(${target}_fuzz DEPENDS ${archive})
endfunction()

# The libraries a fuzzer links, given the ones its entry uses: those and every library they link,
# compiled for the fuzzers (archives in archives_var, their targets in targets_var), and the
# imported ones (zlib) as they are installed (in system_var). Only Qt-free libraries of the tree
# (tarlo_core_library) can be fuzzed.
function(tarlo_fuzz_closure archives_var targets_var system_var)
  set(pending ${ARGN})
  set(seen)
  set(archives)
  set(targets)
  set(system)
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      list(APPEND system ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(core ${item} TARLO_CORE)
    if(imported)
      list(APPEND system $<TARGET_FILE:${item}>)
      continue()
    elseif(NOT core)
      message(FATAL_ERROR "a fuzzer cannot link ${item}: it is not a Qt-free library (tarlo_core_library)")
    endif()
    tarlo_fuzz_library(${item} archive)
    list(APPEND archives ${archive})
    list(APPEND targets ${item}_fuzz)
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${archives_var} ${archives} PARENT_SCOPE)
  set(${targets_var} ${targets} PARENT_SCOPE)
  set(${system_var} ${system} PARENT_SCOPE)
endfunction()

function(tarlo_add_fuzzer name)
  cmake_parse_arguments(F "" "ENTRY" "LIBS" ${ARGN})
  if(NOT TARLO_FUZZ_CXX)
    return()
  endif()
  tarlo_fuzz_closure(archives library_targets system_libraries ${F_LIBS})
  get_filename_component(entry ${F_ENTRY} ABSOLUTE)
  set(binary ${PROJECT_BINARY_DIR}/fuzz/${name})
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${entry})
  add_custom_command(OUTPUT ${binary}.o
                     COMMAND ${TARLO_FUZZ_CXX} ${TARLO_FUZZ_FLAGS} -I ${PROJECT_SOURCE_DIR} -MD -MF ${binary}.o.d
                             -c ${entry} -o ${binary}.o
                     DEPENDS ${entry} DEPFILE ${binary}.o.d
                     COMMENT "Building CXX object ${shown} for the fuzzers" VERBATIM)
  add_custom_command(OUTPUT ${binary}
                     COMMAND ${TARLO_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${binary}.o -Wl,--start-group ${archives}
                             -Wl,--end-group ${system_libraries} -o ${binary}
                     DEPENDS ${binary}.o ${archives} COMMENT "Linking the fuzzer ${name}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${binary})
  add_dependencies(${name} ${library_targets})
endfunction()
