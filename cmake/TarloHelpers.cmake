# tarlo_core_library(name sources...): a library of the numeric core. It must never see Qt,
# so automatic moc is off and nothing of Qt is linked; a stray Qt include fails to build.
function(tarlo_core_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# tarlo_add_test(name SOURCES a.cpp b.cpp LIBS lib... [FILTER gtest-filter]): one GoogleTest
# executable, discovered by CTest (only the tests FILTER selects, when it is given). Tests run in a
# temporary working directory of their own under the build tree.
function(tarlo_add_test name)
  cmake_parse_arguments(T "" "FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir})
  set(filter)
  if(T_FILTER)
    set(filter TEST_FILTER ${T_FILTER})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir} DISCOVERY_TIMEOUT 60 ${filter}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${T_PROPERTIES})
endfunction()
