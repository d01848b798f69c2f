# Dials beyond the face's memory budget, loaded by the clock window at scales
# 1 and 2, and on the first of two monitors of scales 1 and 2: one program
# each, since Qt takes its screens when the application starts. Each keeps
# its INI file beside itself, so its tests take turns.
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
  add_executable(${program} face_memory_test.cpp clock_test_support.h clock_test_support.cpp)
  target_link_libraries(${program} PRIVATE GTest::gtest velmorin_app velmorin_test_bmp velmorin_test_bmpsuite)
  target_compile_definitions(${program} PRIVATE
    VELMORIN_DIALS="${PROJECT_SOURCE_DIR}/resources/dials" ${screen_definition})
  gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_PREFIX ${prefix}
    PROPERTIES LABELS gui RESOURCE_LOCK ${program}_ini ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endforeach()
