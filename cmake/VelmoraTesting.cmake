# velmora_add_test(NAME <name> LABELS <label...> SOURCES <file...> LIBS <target...>
#                  [MAIN gtest|qt|own] [TIMEOUT <seconds>])
# One GoogleTest executable whose cases CTest registers one by one, so a single
# case runs with `ctest -R`. MAIN qt runs the cases inside a QCoreApplication
# (needed for coroutines, timers and queued calls); MAIN own means the sources
# bring their own main().
function(velmora_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT;MAIN" "LABELS;SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_MAIN)
    set(ARG_MAIN gtest)
  endif()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_MAIN STREQUAL "gtest")
    target_link_libraries(${ARG_NAME} PRIVATE GTest::gtest_main)
  elseif(ARG_MAIN STREQUAL "qt")
    target_link_libraries(${ARG_NAME} PRIVATE velmora_qt_test_main)
  endif()
  gtest_discover_tests(${ARG_NAME}
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()
