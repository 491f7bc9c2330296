# The rasterizer core's frame test and the strip pool's test again, built on their own with
# ThreadSanitizer (which cannot share a build with the address sanitizer): the threads of a
# frame set draws up and fill strips together. The raster tests copy this in as a project's
# CMakeLists.txt; their CTest entry builds and runs it.
cmake_minimum_required(VERSION 3.20)
project(RasterFrameThreads CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
set(ROOT "@FH_ROOT@")
file(GLOB CORE_SOURCES "${ROOT}/platform/d3d9/raster/soft/*.cpp")
add_executable(raster_frame_tsan ${CORE_SOURCES} "${ROOT}/platform/d3d9/fvf.cpp" "${ROOT}/platform/core/vector_isa.cpp"
               "${ROOT}/tests/platform/d3d9/raster/core_frame_threads_test.cpp"
               "${ROOT}/tests/platform/d3d9/raster/core_band_pool_test.cpp")
target_include_directories(raster_frame_tsan PRIVATE "${ROOT}" "${ROOT}/platform/include" "${ROOT}/tests"
                           "${ROOT}/tests/platform/d3d9/raster")
target_compile_options(raster_frame_tsan PRIVATE -fsanitize=thread -g1 -O1)
target_link_options(raster_frame_tsan PRIVATE -fsanitize=thread)
target_link_libraries(raster_frame_tsan PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
