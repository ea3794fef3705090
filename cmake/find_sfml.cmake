# Finds SFML 3, else SFML 2.5/2.6, and names its libraries in TQR350_SFML_LIBS and its GUI
# entry library in TQR350_SFML_MAIN.
# On Windows SFML's main library supplies the GUI entry; SFML 3 makes a target only for
# the components asked for.
set(TQR350_SFML_ENTRY "")
if(WIN32)
  set(TQR350_SFML_ENTRY Main)
endif()
# A given SFML_DIR names the one install to use, whichever version it holds: the probe for
# SFML 3 looks only there, and its failure must not clear it for the SFML 2 search.
set(TQR350_GIVEN_SFML_DIR "${SFML_DIR}")
set(TQR350_SFML3_PROBE_PATHS "")
if(TQR350_GIVEN_SFML_DIR)
  set(TQR350_SFML3_PROBE_PATHS NO_DEFAULT_PATH)
endif()
find_package(SFML 3 COMPONENTS Graphics Window System ${TQR350_SFML_ENTRY} QUIET ${TQR350_SFML3_PROBE_PATHS})
if(SFML_FOUND)
  set(TQR350_SFML_LIBS SFML::Graphics SFML::Window SFML::System)
  set(TQR350_SFML_MAIN SFML::Main)
else()
  if(TQR350_GIVEN_SFML_DIR)
    set(SFML_DIR "${TQR350_GIVEN_SFML_DIR}" CACHE PATH "The directory containing SFMLConfig.cmake" FORCE)
  endif()
  string(TOLOWER "${TQR350_SFML_ENTRY}" TQR350_SFML2_ENTRY)
  find_package(SFML 2.5 REQUIRED COMPONENTS graphics window system ${TQR350_SFML2_ENTRY})
  set(TQR350_SFML_LIBS sfml-graphics sfml-window sfml-system)
  set(TQR350_SFML_MAIN sfml-main)
endif()
