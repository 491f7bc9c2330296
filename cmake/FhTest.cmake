# fh_test(<name> SOURCES <files...> LIBS <targets...> [LAUNCHER <command...>])
# One GoogleTest executable, registered with CTest under its name. A launcher runs it (for
# example under a virtual X server).
function(fh_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LAUNCHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "PLATFORM_BACKEND=headless;PLATFORM_REGISTRY=memory;FH_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
