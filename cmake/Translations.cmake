# The translations of the clock's texts: one .ts file per language in
# resources/translations/, their source language the Japanese of the
# sources. lrelease compiles them and the program embeds the .qm files
# (app/CMakeLists.txt); `cmake --build --preset default --target
# update_translations` brings the .ts files up to date with the sources, and
# the test translations.complete fails while one has an unfinished entry.
set(VELMORIN_LANGUAGES en de fr es pt_BR zh_CN)
set(VELMORIN_TS_FILES)
foreach(language IN LISTS VELMORIN_LANGUAGES)
  list(APPEND VELMORIN_TS_FILES ${PROJECT_SOURCE_DIR}/resources/translations/velmorin_${language}.ts)
endforeach()

# Every source a text can come from: the Qt side and the core's marked texts.
file(GLOB VELMORIN_TRANSLATED_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h
     ${PROJECT_SOURCE_DIR}/dialogs/*.cpp ${PROJECT_SOURCE_DIR}/dialogs/*.h ${PROJECT_SOURCE_DIR}/dialogs/*.ui
     ${PROJECT_SOURCE_DIR}/core/*.cpp ${PROJECT_SOURCE_DIR}/core/*.h
     ${PROJECT_SOURCE_DIR}/platform/*.cpp ${PROJECT_SOURCE_DIR}/platform/*.h
     ${PROJECT_SOURCE_DIR}/platform/qt/*.cpp ${PROJECT_SOURCE_DIR}/platform/qt/*.h)
list(SORT VELMORIN_TRANSLATED_SOURCES)
# Written for lupdate's @file, which the completeness test runs on.
set(VELMORIN_TRANSLATED_SOURCES_LIST ${PROJECT_BINARY_DIR}/translated_sources.lst)
list(JOIN VELMORIN_TRANSLATED_SOURCES "\n" velmorin_sources_lines)
file(CONFIGURE OUTPUT ${VELMORIN_TRANSLATED_SOURCES_LIST} CONTENT "${velmorin_sources_lines}\n")

set(VELMORIN_LUPDATE_OPTIONS -source-language ja -locations none)
