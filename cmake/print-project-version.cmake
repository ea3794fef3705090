# Prints the version given in the top CMakeLists.txt's project() call, for scripts:
#   cmake -DTQR350_ROOT=<repository> -P cmake/print-project-version.cmake
file(STRINGS "${TQR350_ROOT}/CMakeLists.txt" project_line REGEX "^project\\(tqr350 VERSION ")
string(REGEX MATCH "VERSION ([0-9]+(\\.[0-9]+)*)" _ "${project_line}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no project(tqr350 VERSION ...) line in ${TQR350_ROOT}/CMakeLists.txt")
endif()
message("${CMAKE_MATCH_1}")
