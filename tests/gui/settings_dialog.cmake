# The settings dialog in-process on the offscreen platform: its layout, its
# controls, OK, Apply, Cancel and Browse, the exchange with the clock window
# and the two recovery loops. Every test builds a clock window, which reads
# and writes the INI file beside this executable, so they take turns.
add_executable(test_settings_dialog settings_dialog_test.cpp)
target_link_libraries(test_settings_dialog PRIVATE GTest::gtest velmorin_app Qt6::Test velmorin_test_bmpsuite)
target_compile_definitions(test_settings_dialog PRIVATE
  VELMORIN_DIALS="${PROJECT_SOURCE_DIR}/resources/dials")
gtest_discover_tests(test_settings_dialog NO_PRETTY_VALUES PROPERTIES LABELS gui DISCOVERY_TIMEOUT 60
  RESOURCE_LOCK settings_dialog_ini ENVIRONMENT QT_QPA_PLATFORM=offscreen)
