# The memory image's two-thread restore and the shared image cache's loader threads again, built on its own with ThreadSanitizer (which
# cannot share a build with the address sanitizer). The media tests copy this in as a project's
# CMakeLists.txt; their CTest entry builds and runs it.
cmake_minimum_required(VERSION 3.20)
project(MemoryImageThreads CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
set(ROOT "@FH_ROOT@")
add_executable(memory_image_tsan
               "${ROOT}/framework/media/memory_image.cpp" "${ROOT}/framework/media/memory_image_caches.cpp"
               "${ROOT}/framework/media/memory_image_fill.cpp" "${ROOT}/framework/media/memory_image_blit.cpp"
               "${ROOT}/framework/media/memory_image_rotate.cpp" "${ROOT}/framework/media/memory_image_stretch.cpp"
               "${ROOT}/framework/media/memory_image_matrix.cpp"
               "${ROOT}/framework/media/image.cpp" "${ROOT}/framework/media/cel_animation.cpp"
               "${ROOT}/framework/media/color.cpp" "${ROOT}/platform/core/sync_critical_section.cpp"
               "${ROOT}/imaging/ops/lane_rows.cpp" "${ROOT}/platform/core/vector_isa.cpp"
               "${ROOT}/tests/framework/media/memory_image_tsan_stubs.cpp"
               "${ROOT}/tests/framework/media/memory_image_threads_test.cpp"
               "${ROOT}/framework/media/shared_image_cache.cpp" "${ROOT}/framework/imagecodecs/image.cpp"
               "${ROOT}/tests/framework/media/shared_image_cache_tsan_stubs.cpp"
               "${ROOT}/tests/framework/media/shared_image_cache_threads_test.cpp")
target_include_directories(memory_image_tsan PRIVATE "${ROOT}" "${ROOT}/platform/include" "${ROOT}/tests")
target_compile_options(memory_image_tsan PRIVATE -fsanitize=thread -g1 -O1)
target_link_options(memory_image_tsan PRIVATE -fsanitize=thread)
target_link_libraries(memory_image_tsan PRIVATE GTest::gtest GTest::gtest_main PkgConfig::LZ4 Threads::Threads)
