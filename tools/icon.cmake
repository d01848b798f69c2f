# velmorin-make-icon: draws the application icon kept in resources/icon/
# (velmorin.ico and the theme's PNG sizes). Run it to remake them:
#   velmorin-make-icon resources/icon
include_guard(GLOBAL)
add_executable(velmorin-make-icon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
target_link_libraries(velmorin-make-icon PRIVATE velmorin_bmp_writer Qt6::Gui)
