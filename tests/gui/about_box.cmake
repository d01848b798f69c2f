# The About box in-process on the offscreen platform: the title built from
# the running executable's own version block, the place over the clock, the
# layout, and the application icon. The same tests run twice: in a program
# that carries the version block and in one that does not.
# velmorin-make-icon comes from tools/, which is configured first.
foreach(variant stamped unstamped)
  set(name test_about_box_${variant})
  velmorin_gui_test(${name} about_box_test.cpp)
  target_link_libraries(${name} PRIVATE velmorin_qt_test_main velmorin_app velmorin_version Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    VELMORIN_ICON_DIR="${PROJECT_SOURCE_DIR}/resources/icon"
    VELMORIN_MAKE_ICON="$<TARGET_FILE:velmorin-make-icon>"
    VELMORIN_EXECUTABLE="$<TARGET_FILE:velmorin>"
    VELMORIN_PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(${name} velmorin-make-icon velmorin)
endforeach()
# The stamped program's block carries the project's version, as the clock's does.
velmorin_embed_version_block(test_about_box_stamped)
target_compile_definitions(test_about_box_stamped PRIVATE VELMORIN_EXPECTED_VERSION="${PROJECT_VERSION}")
target_compile_definitions(test_about_box_unstamped PRIVATE VELMORIN_EXPECTED_VERSION="")
