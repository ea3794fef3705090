# The application icon of tqr350.exe: packaging/icons/tqr350_*.png packed into an .ico by
# tools/assets/make_ico.py at build time, and linked in as the program's first icon resource,
# which Explorer shows for the file.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "No Python 3: tqr350.exe is built without its icon")
  return()
endif()
enable_language(RC)
file(GLOB tqr350_icon_pictures ${PROJECT_SOURCE_DIR}/packaging/icons/tqr350_*.png)
set(tqr350_icon ${CMAKE_CURRENT_BINARY_DIR}/tqr350.ico)
add_custom_command(OUTPUT ${tqr350_icon}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/assets/make_ico.py ${tqr350_icon} ${tqr350_icon_pictures}
  DEPENDS ${tqr350_icon_pictures} ${PROJECT_SOURCE_DIR}/tools/assets/make_ico.py
  VERBATIM)
set(tqr350_icon_script ${CMAKE_CURRENT_BINARY_DIR}/tqr350_icon.rc)
file(CONFIGURE OUTPUT ${tqr350_icon_script} CONTENT "1 ICON \"${tqr350_icon}\"\n")
set_source_files_properties(${tqr350_icon_script} PROPERTIES OBJECT_DEPENDS ${tqr350_icon})
target_sources(tqr350 PRIVATE ${tqr350_icon_script})
