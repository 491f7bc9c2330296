# fh_test(<name> SOURCES <files...> LIBS <targets...> [LAUNCHER <command...>])
# One GoogleTest executable, registered with CTest under its name. A launcher runs it (for
# example under a virtual X server). Tests run the Direct3D stand-in strict, so a draw it cannot
# do exactly fails instead of passing approximately. A program that ends before all its tests ran
# fails, whatever its exit status.
function(fh_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LAUNCHER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(FH_SANITIZE)
    # Test code runs little but expands to much: unoptimised, it compiles under the sanitizers in
    # a third of the time. The libraries under test stay optimised.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/cmake/gtest_guard.sh ${T_LAUNCHER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "PLATFORM_BACKEND=headless;PLATFORM_REGISTRY=memory;PLATFORM_D3D_STRICT=1;FH_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# fh_test_part(<program> <part> <filter>)
# The suites of a long test program that the filter names run as a ctest entry of their own,
# side by side with the rest of the program (which no longer runs them). A filter's negative
# part ("A.*-A.B*") leaves those tests to another part.
function(fh_test_part program part filter)
  string(REGEX REPLACE "-.*$" "" positive "${filter}")
  add_test(NAME ${program}_${part} COMMAND ${PROJECT_SOURCE_DIR}/cmake/gtest_guard.sh $<TARGET_FILE:${program}>)
  get_test_property(${program} ENVIRONMENT environment)
  list(FILTER environment EXCLUDE REGEX "^GTEST_FILTER=")
  set_tests_properties(${program}_${part} PROPERTIES ENVIRONMENT "${environment};GTEST_FILTER=${filter}")
  get_test_property(${program} ENVIRONMENT rest)
  string(REGEX MATCH "GTEST_FILTER=-([^;]*)" excluded "${rest}")
  if(excluded)
    string(REPLACE "${excluded}" "${excluded}:${positive}" rest "${rest}")
  else()
    set(rest "${rest};GTEST_FILTER=-${positive}")
  endif()
  set_tests_properties(${program} PROPERTIES ENVIRONMENT "${rest}")
endfunction()

# fh_x_test(<name> SOURCES <files...> LIBS <targets...>)
# A test that opens real windows: run under `xvfb-run -a` when there is one (the test itself
# skips without a display). Two `xvfb-run -a` started together can pick one display number and
# share a screen, so these tests take turns.
function(fh_x_test name)
  find_program(XVFB_RUN xvfb-run)
  set(launcher)
  if(XVFB_RUN)
    set(launcher ${XVFB_RUN} -a)
  endif()
  fh_test(${name} ${ARGN} LAUNCHER ${launcher})
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK virtual_x_server)
endfunction()

# fh_tsan_project_test(<name> <project template> <executable>)
# Threads under ThreadSanitizer, which cannot share a build with the address sanitizer: the
# template (a CMakeLists.txt with @FH_ROOT@ for the source root) is configured into a project of
# its own, which the CTest entry builds and whose executable it runs.
function(fh_tsan_project_test name template executable)
  set(FH_ROOT "${PROJECT_SOURCE_DIR}")
  configure_file(${template} "${CMAKE_CURRENT_BINARY_DIR}/${name}_source/CMakeLists.txt" @ONLY)
  set(options -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if(FH_UNITY)
    list(APPEND options -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=${CMAKE_UNITY_BUILD_BATCH_SIZE})
  endif()
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test "${CMAKE_CURRENT_BINARY_DIR}/${name}_source"
                   "${CMAKE_CURRENT_BINARY_DIR}/${name}_build" --build-generator Ninja --build-options ${options}
                   --test-command ${executable})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endfunction()
