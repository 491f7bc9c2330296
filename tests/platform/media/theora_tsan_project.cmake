# The Theora kit's tests again, built on their own with ThreadSanitizer (which cannot share a
# build with the address sanitizer). The media tests copy this in as a project's CMakeLists.txt;
# their CTest entry builds and runs it.
cmake_minimum_required(VERSION 3.20)
project(TheoraKitThreads CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(KIT REQUIRED IMPORTED_TARGET theoradec theoraenc vorbisenc vorbis ogg)
set(ROOT "@FH_ROOT@")
file(GLOB KIT_SOURCES "${ROOT}/platform/media/theora_*.cpp" "${ROOT}/platform/media/yuv_tables.cpp")
add_executable(theora_kit_tsan ${KIT_SOURCES} "${ROOT}/tests/platform/media/ogv_encoder.cpp"
               "${ROOT}/tests/platform/media/theora_kit_test.cpp")
target_include_directories(theora_kit_tsan PRIVATE "${ROOT}" "${ROOT}/platform/include" "${ROOT}/tests"
                           "${ROOT}/tests/platform/media")
target_compile_options(theora_kit_tsan PRIVATE -fsanitize=thread -g1 -O1)
target_link_options(theora_kit_tsan PRIVATE -fsanitize=thread)
target_link_libraries(theora_kit_tsan PRIVATE GTest::gtest GTest::gtest_main PkgConfig::KIT Threads::Threads)
