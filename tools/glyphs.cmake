# velmorin-make-glyphs: draws the settings dialog's button glyphs kept in
# resources/glyphs/.
add_executable(velmorin-make-glyphs ${CMAKE_CURRENT_LIST_DIR}/make_glyphs.cpp)
target_link_libraries(velmorin-make-glyphs PRIVATE velmorin_bmp_writer)
