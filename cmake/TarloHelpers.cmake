# tarlo_core_library(name sources...): a library of the numeric core. It must never see Qt,
# so automatic moc is off and nothing of Qt is linked; a stray Qt include fails to build. TARLO_CORE
# marks it as one a fuzzer may link (cmake/TarloFuzz.cmake).
function(tarlo_core_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF TARLO_CORE ON)
endfunction()

# tarlo_links_qt(out lib...): out is Widgets when the libraries, or those they link, bring Qt's
# widgets, Qt when they bring another part of Qt only, else OFF.
function(tarlo_links_qt out)
  set(pending ${ARGN})
  set(seen)
  set(qt)
  while(pending)
    list(POP_FRONT pending library)
    if(library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    if(library STREQUAL "Qt6::Widgets")
      set(${out} Widgets PARENT_SCOPE)
      return()
    elseif(library MATCHES "^Qt6::")
      set(qt Qt)
    endif()
    if(TARGET ${library})
      get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  if(qt)
    set(${out} Qt PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# tarlo_add_test(name SOURCES a.cpp b.cpp LIBS lib... [FILTER gtest-filter]): one GoogleTest
# executable, discovered by CTest (only the tests FILTER selects, when it is given). Tests run in a
# temporary working directory of their own under the build tree. With TARLO_TEST_PCH, its files
# use the tests' precompiled headers (tests/CMakeLists.txt), with Qt's widget headers where LIBS
# bring Qt's widgets; a test with another part of Qt only (compiled otherwise) uses none.
function(tarlo_add_test name)
  cmake_parse_arguments(T "" "FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARLO_TEST_PCH)
    tarlo_links_qt(qt ${T_LIBS})
    if(qt STREQUAL "Widgets")
      target_precompile_headers(${name} REUSE_FROM tarlo_test_pch_qt)
    elseif(NOT qt)
      target_precompile_headers(${name} REUSE_FROM tarlo_test_pch)
    endif()
  endif()
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir})
  set(filter)
  if(T_FILTER)
    set(filter TEST_FILTER ${T_FILTER})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir} DISCOVERY_TIMEOUT 60 ${filter}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${T_PROPERTIES})
endfunction()
