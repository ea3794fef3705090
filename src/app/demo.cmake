# The demo panel: the shipped frame loop and serial object, looking for ports in a prepared
# directory instead of /sys and /dev.
add_executable(tqr350-demo ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp)
target_link_libraries(tqr350-demo PRIVATE tqr350_panel)
set_target_properties(tqr350-demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
