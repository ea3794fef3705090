# Finds libmosquitto, the MQTT client library, and makes the imported target tqr350::mosquitto:
#
#   include(cmake/find_mosquitto.cmake)
#   target_link_libraries(tqr350_mqtt PRIVATE tqr350::mosquitto)
#
# - Linux: Debian's libmosquitto-dev (pkg-config's libmosquitto shows where, when there).
# - Windows: the static libmosquitto with TLS that scripts/build-windows-deps.sh builds; its
#   prefix must be in CMAKE_PREFIX_PATH (scripts/build-windows.sh and scripts/test-windows.sh
#   put it there). Its static library brings the define LIBMOSQUITTO_STATIC, OpenSSL's static
#   libssl and libcrypto from the same prefix (their headers lie beside mosquitto.h), the
#   threads library and the Windows libraries that they call.
#
# MOSQUITTO_INCLUDE_DIR and MOSQUITTO_LIBRARY (cache) may name another copy. Stops with an
# error when none is found.
include_guard(GLOBAL)

if(WIN32)
  set(_tqr350_mosquitto_names mosquitto_static mosquitto)
else()
  set(_tqr350_mosquitto_names mosquitto mosquitto_static)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(_TQR350_PC_MOSQUITTO QUIET libmosquitto)
  endif()
endif()
find_path(MOSQUITTO_INCLUDE_DIR mosquitto.h HINTS ${_TQR350_PC_MOSQUITTO_INCLUDE_DIRS})
find_library(MOSQUITTO_LIBRARY NAMES ${_tqr350_mosquitto_names} HINTS ${_TQR350_PC_MOSQUITTO_LIBRARY_DIRS})
if(NOT MOSQUITTO_INCLUDE_DIR OR NOT MOSQUITTO_LIBRARY)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(_tqr350_mosquitto_hint "run scripts/build-windows-deps.sh and add the prefix it prints to CMAKE_PREFIX_PATH")
  else()
    set(_tqr350_mosquitto_hint "install it: apt-get install libmosquitto-dev")
  endif()
  message(FATAL_ERROR "libmosquitto was not found (mosquitto.h: ${MOSQUITTO_INCLUDE_DIR}, "
    "library: ${MOSQUITTO_LIBRARY}); ${_tqr350_mosquitto_hint}")
endif()

add_library(tqr350::mosquitto UNKNOWN IMPORTED GLOBAL)
set_target_properties(tqr350::mosquitto PROPERTIES
  IMPORTED_LOCATION "${MOSQUITTO_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${MOSQUITTO_INCLUDE_DIR}")

get_filename_component(_tqr350_mosquitto_name "${MOSQUITTO_LIBRARY}" NAME)
if(_tqr350_mosquitto_name MATCHES "mosquitto_static")
  # The static library was built with TLS and threads: what it calls must follow it on the
  # link line, OpenSSL's libraries from the same prefix first.
  find_library(MOSQUITTO_OPENSSL_SSL_LIBRARY NAMES libssl.a ssl)
  find_library(MOSQUITTO_OPENSSL_CRYPTO_LIBRARY NAMES libcrypto.a crypto)
  if(NOT MOSQUITTO_OPENSSL_SSL_LIBRARY OR NOT MOSQUITTO_OPENSSL_CRYPTO_LIBRARY)
    message(FATAL_ERROR "${MOSQUITTO_LIBRARY} needs OpenSSL's static libssl and libcrypto, "
      "which were not found (its prefix belongs in CMAKE_PREFIX_PATH)")
  endif()
  find_package(Threads REQUIRED)
  set(_tqr350_mosquitto_needs
    "${MOSQUITTO_OPENSSL_SSL_LIBRARY}" "${MOSQUITTO_OPENSSL_CRYPTO_LIBRARY}" Threads::Threads)
  if(WIN32)
    # Winsock for both; for OpenSSL what its own build lists (libcrypto.pc) and advapi32
    # (its random seed, its event log) and user32.
    list(APPEND _tqr350_mosquitto_needs ws2_32 gdi32 crypt32 advapi32 user32)
  endif()
  set_target_properties(tqr350::mosquitto PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS LIBMOSQUITTO_STATIC
    INTERFACE_LINK_LIBRARIES "${_tqr350_mosquitto_needs}")
endif()
message(STATUS "libmosquitto: ${MOSQUITTO_LIBRARY}")
