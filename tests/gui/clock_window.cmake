# The clock window in-process on the offscreen platform: the picture's
# lifecycle, the painted face and the INI file at start and exit; hostile
# dials; the menu.
foreach(name clock_window hostile_dial clock_menu)
  velmorin_gui_test(test_${name} ${name}_test.cpp)
  target_link_libraries(test_${name} PRIVATE velmorin_clock_test_support Qt6::Test)
endforeach()

# The clock's time: zones, the date on hover, a sweeping second hand, the
# sleep without one, and a zone file replaced while it runs.
velmorin_gui_test(test_clock_time clock_time_test.cpp)
target_link_libraries(test_clock_time PRIVATE velmorin_clock_test_support Qt6::Test)

# The real program, ended by signals, on the offscreen platform.
add_test(NAME program.ends_on_signals
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminate_test.sh $<TARGET_FILE:velmorin>
          ${PROJECT_SOURCE_DIR}/resources/dials/DEFAULT.BMP)
set_tests_properties(program.ends_on_signals PROPERTIES LABELS gui TIMEOUT 60)

# The real program's command line, with no display at all.
add_test(NAME program.command_line
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/command_line_test.sh $<TARGET_FILE:velmorin> ${PROJECT_VERSION})
set_tests_properties(program.command_line PROPERTIES LABELS gui TIMEOUT 60)

# --autostart on|off: the entries it writes and removes, and its errors, a
# read-only folder (as an unprivileged user) among them; no display.
add_test(NAME program.autostart
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/autostart_test.sh $<TARGET_FILE:velmorin>)
set_tests_properties(program.autostart PROPERTIES LABELS gui TIMEOUT 120)

# Where an installed clock keeps its settings, as an unprivileged user.
add_test(NAME program.settings_file
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/settings_file_test.sh $<TARGET_FILE:velmorin>
          ${PROJECT_SOURCE_DIR}/resources/dials/DEFAULT.BMP)
set_tests_properties(program.settings_file PROPERTIES LABELS gui TIMEOUT 300 SKIP_RETURN_CODE 77)

# The settings file against other users' links and against things that are
# not files, as two unprivileged users; its memory on a 16 MiB file.
add_test(NAME program.settings_links
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/settings_links_test.sh $<TARGET_FILE:velmorin>
          ${PROJECT_SOURCE_DIR}/resources/dials/DEFAULT.BMP)
set_tests_properties(program.settings_links PROPERTIES LABELS gui TIMEOUT 600 SKIP_RETURN_CODE 77)

# An installed program run by root writes only the per-user file.
include(GNUInstallDirs)
add_test(NAME program.installed_settings
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installed_program_test.sh $<TARGET_FILE:velmorin>
          ${PROJECT_SOURCE_DIR}/resources/dials/DEFAULT.BMP ${CMAKE_INSTALL_FULL_BINDIR})
set_tests_properties(program.installed_settings PROPERTIES LABELS gui TIMEOUT 120 SKIP_RETURN_CODE 77)

# What reaches the screen, on an ordinary screen and on screens scaled by
# 1.5 and 2, also zoomed: one program per scale, since Qt takes the scale
# when the application starts.
foreach(scale 1 1.5 2)
  string(REPLACE "." "_" tag ${scale})
  velmorin_gui_test(test_clock_at_scale_${tag} TEST_PREFIX "AtScale${tag}." clock_scaled_test.cpp
                    clock_zoom_test.cpp)
  target_link_libraries(test_clock_at_scale_${tag} PRIVATE velmorin_clock_test_support Qt6::Svg)
  target_compile_definitions(test_clock_at_scale_${tag} PRIVATE VELMORIN_TEST_SCALE=${scale})
endforeach()

# Dials with alpha (PNG, SVG): loading, hostile files and the one-bit outline.
velmorin_gui_test(test_alpha_dial alpha_dial_test.cpp)
target_link_libraries(test_alpha_dial PRIVATE velmorin_clock_test_support)

# The settings file edited while the clock runs.
velmorin_gui_test(test_settings_watch settings_watch_test.cpp)
target_link_libraries(test_settings_watch PRIVATE velmorin_clock_test_support Qt6::Test)

# The clock in each language the locale can choose, Qt's own dialogs included.
velmorin_gui_test(test_languages languages_test.cpp)
target_link_libraries(test_languages PRIVATE velmorin_clock_test_support)
