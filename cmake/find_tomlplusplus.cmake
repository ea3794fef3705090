# Finds toml++ (the settings file), header-only, and makes the imported target tqr350::tomlplusplus.
# Both builds take Debian's libtomlplusplus-dev: its header is plain C++17. A cross build for
# Windows must not put the host's /usr/include on its include path (glibc's headers would
# shadow mingw's), so it includes a folder in the build that links to the toml++ folder alone.
# TOMLPLUSPLUS_INCLUDE_DIR (cache) may name another folder that holds toml++/toml.h.
find_path(TOMLPLUSPLUS_INCLUDE_DIR toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOMLPLUSPLUS_INCLUDE_DIR)
  message(FATAL_ERROR "toml++ was not found (toml++/toml.h): install libtomlplusplus-dev")
endif()
add_library(tqr350::tomlplusplus INTERFACE IMPORTED GLOBAL)
set(_tqr350_toml_include ${TOMLPLUSPLUS_INCLUDE_DIR})
if(CMAKE_CROSSCOMPILING)
  set(_tqr350_toml_include ${PROJECT_BINARY_DIR}/tomlplusplus-include)
  file(MAKE_DIRECTORY ${_tqr350_toml_include})
  file(CREATE_LINK ${TOMLPLUSPLUS_INCLUDE_DIR}/toml++ ${_tqr350_toml_include}/toml++ SYMBOLIC)
endif()
# Header-only: the library's code is compiled into the one source file that includes it.
set_target_properties(tqr350::tomlplusplus PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_tqr350_toml_include}
                                                      INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)
message(STATUS "toml++: ${TOMLPLUSPLUS_INCLUDE_DIR}/toml++/toml.h")
