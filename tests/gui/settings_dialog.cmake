# The settings dialog in-process on the offscreen platform: its layout, its
# controls, OK, Apply, Cancel and Browse, the exchange with the clock window
# and the two recovery loops.
velmorin_gui_test(test_settings_dialog settings_dialog_test.cpp)
target_link_libraries(test_settings_dialog PRIVATE velmorin_app Qt6::Test velmorin_test_bmpsuite)
target_compile_definitions(test_settings_dialog PRIVATE
  VELMORIN_DIALS="${PROJECT_SOURCE_DIR}/resources/dials")
