# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads model).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TQR350_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TQR350_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQR350_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TQR350_MINGW_TRIPLET}-windres)

# Look for headers, libraries and packages only in the mingw tree and in the prefixes named by
# CMAKE_PREFIX_PATH (Windows builds of libraries, such as scripts/build-windows.sh makes);
# run build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TQR350_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link the compiler's runtime in statically, so the programs run without mingw DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
