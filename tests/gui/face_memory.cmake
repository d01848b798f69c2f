# Dials beyond the face's memory budget, loaded by the clock window at scales
# 1 and 2, and on the first of two monitors of scales 1 and 2: one program
# each, since Qt takes its screens when the application starts.
foreach(screens 1 2 two_monitors)
  set(program test_face_memory_at_scale_${screens})
  if(screens STREQUAL "two_monitors")
    set(program test_face_memory_on_two_monitors)
    set(screen_definition VELMORIN_TEST_MONITORS="${CMAKE_CURRENT_SOURCE_DIR}/two_monitors.json")
    set(prefix "OnTwoMonitors.")
  else()
    set(screen_definition VELMORIN_TEST_SCALE=${screens})
    set(prefix "AtScale${screens}.")
  endif()
  velmorin_gui_test(${program} TEST_PREFIX ${prefix} face_memory_test.cpp)
  target_link_libraries(${program} PRIVATE velmorin_clock_test_support)
  target_compile_definitions(${program} PRIVATE ${screen_definition})
endforeach()
