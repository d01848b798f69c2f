# The clock window in-process on the offscreen platform: the picture's
# lifecycle, the painted face, the INI file at start and exit, and the menu.
# Every test reads and writes the INI file beside this executable, so they
# take turns.
add_executable(test_clock_window
  clock_window_test.cpp clock_menu_test.cpp clock_test_support.h clock_test_support.cpp
  ${PROJECT_SOURCE_DIR}/tests/bmp_builder.h ${PROJECT_SOURCE_DIR}/tests/bmp_builder.cpp)
target_include_directories(test_clock_window PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_clock_window PRIVATE GTest::gtest velmorin_app velmorin_test_bmpsuite)
target_compile_definitions(test_clock_window PRIVATE
  VELMORIN_DIALS="${PROJECT_SOURCE_DIR}/resources/dials")
gtest_discover_tests(test_clock_window DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS gui
  RESOURCE_LOCK clock_window_ini ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The real program, ended by signals, on the offscreen platform.
add_test(NAME clock_window.ends_on_signals
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminate_test.sh $<TARGET_FILE:velmorin>
          ${PROJECT_SOURCE_DIR}/resources/dials/DEFAULT.BMP)
set_tests_properties(clock_window.ends_on_signals PROPERTIES LABELS gui TIMEOUT 60)
