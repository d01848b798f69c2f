# Gives an executable a version block in the published VS_VERSIONINFO layout,
# placed in its ELF section "velmorin_version" where GetFileVersionInfoSizeA
# (platform/version_resource.h) looks for it.
#
#   velmorin_embed_version_block(<target> [DESCRIPTION <file>] [FILE_VERSION <a.b.c.d>])
#
# velmorin-verblock builds the block at build time from the description
# (default: resources/version.txt) and writes a C++ source that carries it;
# the source becomes part of <target>. FILE_VERSION (default: the project
# version) is both the FileVersion string and the fixed file version.
# Works from any directory; the target may be defined elsewhere.

set(VELMORIN_VERSION_DESCRIPTION "${CMAKE_CURRENT_LIST_DIR}/../resources/version.txt")
cmake_path(NORMAL_PATH VELMORIN_VERSION_DESCRIPTION)

function(velmorin_embed_version_block target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;FILE_VERSION" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmorin_embed_version_block: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_DESCRIPTION)
    set(arg_DESCRIPTION "${VELMORIN_VERSION_DESCRIPTION}")
  endif()
  if(NOT arg_FILE_VERSION)
    set(arg_FILE_VERSION "${PROJECT_VERSION}")
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_version")
  set(block "${dir}/version_block.bin")
  set(source "${dir}/version_block.cpp")
  file(MAKE_DIRECTORY "${dir}")
  add_custom_command(
    OUTPUT "${block}" "${source}"
    COMMAND velmorin-verblock "${arg_DESCRIPTION}" "${block}" --source "${source}"
            --set "FileVersion=${arg_FILE_VERSION}"
    DEPENDS velmorin-verblock "${arg_DESCRIPTION}"
    COMMENT "Building the version block of ${target}"
    VERBATIM)
  # A target of its own, so that the rule exists even when <target> lives in
  # another directory.
  add_custom_target(${target}_version_block DEPENDS "${block}" "${source}")
  add_dependencies(${target} ${target}_version_block)
  target_sources(${target} PRIVATE "${source}")
endfunction()
