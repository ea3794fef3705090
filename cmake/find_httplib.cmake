# Finds cpp-httplib, with HTTPS through OpenSSL, and makes the imported target tqr350::httplib:
#
#   include(cmake/find_httplib.cmake)
#   target_link_libraries(tqr350_http_outlets PRIVATE tqr350::httplib)
#
# - Linux: Debian's libcpp-httplib-dev, a split build: the header with a shared library, whose
#   defines (OpenSSL, zlib, brotli) come from pkg-config and must match it; OpenSSL's headers
#   and libraries (libssl-dev), which its header includes, come along.
# - Windows: the whole header-only httplib.h that scripts/build-windows-deps.sh takes from
#   Debian's cpp-httplib source package (its http group), with OpenSSL's static libssl and
#   libcrypto of its mqtt group; both prefixes must be in CMAKE_PREFIX_PATH. HTTPS checks the
#   server's certificate against the Windows certificate store (httplib reads its ROOT store).
#
# HTTPLIB_INCLUDE_DIR (cache) may name another copy of httplib.h. Stops with an error when none
# is found.
include_guard(GLOBAL)

find_package(Threads REQUIRED)
add_library(tqr350::httplib INTERFACE IMPORTED GLOBAL)

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TQR350_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
  find_package(OpenSSL REQUIRED)
  set_target_properties(tqr350::httplib PROPERTIES
    INTERFACE_LINK_LIBRARIES "PkgConfig::TQR350_HTTPLIB;OpenSSL::SSL;Threads::Threads")
  return()
endif()

find_path(HTTPLIB_INCLUDE_DIR httplib.h)
find_path(HTTPLIB_OPENSSL_INCLUDE_DIR openssl/ssl.h)
find_library(HTTPLIB_OPENSSL_SSL_LIBRARY NAMES libssl.a ssl)
find_library(HTTPLIB_OPENSSL_CRYPTO_LIBRARY NAMES libcrypto.a crypto)
if(NOT HTTPLIB_INCLUDE_DIR OR NOT HTTPLIB_OPENSSL_INCLUDE_DIR OR NOT HTTPLIB_OPENSSL_SSL_LIBRARY
   OR NOT HTTPLIB_OPENSSL_CRYPTO_LIBRARY)
  message(FATAL_ERROR "cpp-httplib or OpenSSL for Windows was not found (httplib.h: ${HTTPLIB_INCLUDE_DIR}, "
    "openssl/ssl.h: ${HTTPLIB_OPENSSL_INCLUDE_DIR}, libssl: ${HTTPLIB_OPENSSL_SSL_LIBRARY}, "
    "libcrypto: ${HTTPLIB_OPENSSL_CRYPTO_LIBRARY}); run scripts/build-windows-deps.sh and add the "
    "prefixes it prints to CMAKE_PREFIX_PATH")
endif()
file(STRINGS "${HTTPLIB_INCLUDE_DIR}/httplib.h" _tqr350_httplib_version REGEX "^#define CPPHTTPLIB_VERSION ")
if(NOT _tqr350_httplib_version MATCHES "0\\.11\\.")
  message(FATAL_ERROR "${HTTPLIB_INCLUDE_DIR}/httplib.h is not cpp-httplib 0.11 (${_tqr350_httplib_version})")
endif()

set_target_properties(tqr350::httplib PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${HTTPLIB_INCLUDE_DIR};${HTTPLIB_OPENSSL_INCLUDE_DIR}"
  # httplib uses inet_pton and WSAPoll (Vista and later): mingw-w64 versions whose default
  # target is older would hide them.
  INTERFACE_COMPILE_DEFINITIONS "CPPHTTPLIB_OPENSSL_SUPPORT;_WIN32_WINNT=0x0A00"
  # Winsock for the sockets; crypt32 for the certificate store; for OpenSSL what its
  # libcrypto.pc lists, advapi32 (its random seed) and user32.
  INTERFACE_LINK_LIBRARIES
    "${HTTPLIB_OPENSSL_SSL_LIBRARY};${HTTPLIB_OPENSSL_CRYPTO_LIBRARY};Threads::Threads;ws2_32;crypt32;gdi32;advapi32;user32")
message(STATUS "cpp-httplib: ${HTTPLIB_INCLUDE_DIR}/httplib.h (${_tqr350_httplib_version})")
