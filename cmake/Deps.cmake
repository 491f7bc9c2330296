# Outside libraries. Only platform/ links SDL2, FreeType, fontconfig, OpenJPEG, mpg123 and openmpt.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest)
# The grouped resource manager's worker threads are interruptible boost threads.
find_package(Boost 1.74 REQUIRED COMPONENTS thread)
# Debian's pugixml is the narrow (UTF-8) build; the application layer converts at its boundary.
find_package(pugixml CONFIG)
