# The grouped resource manager's worker-thread tests again, built on their own with
# ThreadSanitizer (which cannot share a build with the address sanitizer). The resource tests copy
# this in as a project's CMakeLists.txt; their CTest entry builds and runs it.
cmake_minimum_required(VERSION 3.20)
project(GroupResourceThreads CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread)
find_package(PNG REQUIRED)
set(ROOT "@FH_ROOT@")
add_compile_options(-fsanitize=thread -g1 -O1)
add_link_options(-fsanitize=thread)
# The engine core and the platform layer under it, without the SDL back-ends, as the same three
# libraries as the main build (so unity batches meet the same neighbours); the linker takes only
# what the manager reaches.
file(GLOB PLATFORM_CORE_SOURCES "${ROOT}/platform/core/*.cpp")
set_source_files_properties("${ROOT}/platform/core/winsock_posix.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
add_library(platform_core_tsan STATIC ${PLATFORM_CORE_SOURCES})
target_include_directories(platform_core_tsan PUBLIC "${ROOT}" "${ROOT}/platform/include" "${ROOT}/platform")
target_link_libraries(platform_core_tsan PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
file(GLOB PLATFORM_WINDOW_SOURCES "${ROOT}/platform/window/*.cpp")
list(FILTER PLATFORM_WINDOW_SOURCES EXCLUDE REGEX "/sdl_[^/]*\\.cpp$")
add_library(platform_window_tsan STATIC ${PLATFORM_WINDOW_SOURCES} "${ROOT}/platform/window/sdl_unavailable.cpp")
target_link_libraries(platform_window_tsan PUBLIC platform_core_tsan PNG::PNG)
file(GLOB CORE_SOURCES "${ROOT}/src/quern/*.cpp" "${ROOT}/src/quern/io/*.cpp")
add_library(core_tsan STATIC ${CORE_SOURCES})
target_link_libraries(core_tsan PUBLIC platform_window_tsan platform_core_tsan)
file(GLOB RESOURCE_SOURCES "${ROOT}/src/resources/*.cpp")
add_executable(group_threads_tsan ${RESOURCE_SOURCES} "${ROOT}/tests/resources/group_resource_threads_test.cpp")
target_include_directories(group_threads_tsan PRIVATE "${ROOT}/tests")
target_link_libraries(group_threads_tsan PRIVATE core_tsan Boost::thread GTest::gtest GTest::gtest_main)
