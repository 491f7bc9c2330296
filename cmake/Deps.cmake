# Outside libraries. Only platform/ links SDL2, FreeType, fontconfig, OpenJPEG, mpg123 and openmpt.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest)
# Debian's pugixml is the narrow (UTF-8) build; the application layer converts at its boundary.
find_package(pugixml CONFIG)
