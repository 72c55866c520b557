# velmora_add_test(NAME <name> LABELS <label...> SOURCES <file...> LIBS <target...>
#                  [MAIN gtest|qt|own] [TIMEOUT <seconds>] [LAUNCHER <program> [<argument>...]])
# One GoogleTest executable whose cases CTest registers one by one, so a single
# case runs with `ctest -R`. MAIN qt runs the cases inside a QCoreApplication
# (needed for coroutines, timers and queued calls); MAIN own means the sources
# bring their own main(). LAUNCHER runs the executable through a program that
# prepares its surroundings (the desktop tests' virtual desktop);
# velmora_run_test_under runs it once more through another.
function(velmora_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT;MAIN" "LABELS;SOURCES;LIBS;LAUNCHER" ${ARGN})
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
  if(ARG_LAUNCHER)
    velmora_run_test_under(NAME ${ARG_NAME} TEST ${ARG_NAME} LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT}
      LAUNCHER ${ARG_LAUNCHER})
  else()
    gtest_discover_tests(${ARG_NAME}
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# velmora_run_test_under(NAME <name> TEST <executable> LABELS <label...> TIMEOUT <seconds>
#                        LAUNCHER <program> [<argument>...])
# Runs all cases of a test executable in one run through a launcher, such as
# a test executable of velmora_add_test run once more in another session.
# Preparing the surroundings costs seconds (a whole desktop), so the cases
# share one run; a launcher that cannot prepare them makes the cases skip
# themselves with a message saying why. They run alone: their applications
# answer within real time-outs.
function(velmora_run_test_under)
  cmake_parse_arguments(ARG "" "NAME;TEST;TIMEOUT" "LABELS;LAUNCHER" ${ARGN})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${ARG_TEST}>)
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    SKIP_REGULAR_EXPRESSION "no test desktop:" RUN_SERIAL TRUE)
endfunction()

# A test, its helper library or a test tool that starts the velmora program:
# built after the program and told where it is.
function(velmora_starts_program target)
  add_dependencies(${target} velmora)
  target_compile_definitions(${target} PRIVATE VELMORA_EXECUTABLE="$<TARGET_FILE:velmora>")
endfunction()
