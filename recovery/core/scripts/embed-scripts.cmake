# Writes the header that carries the flashing scripts inside the program, each with the
# SHA-256 digest of its content, computed here at build time.
#   cmake -DOUT=header -DDIR=scripts-folder -P embed-scripts.cmake
file(GLOB SCRIPTS "${DIR}/*.uuu")
# Byte order of the names: the lookup bisects them.
list(SORT SCRIPTS)
set(body "// Generated from recovery/core/scripts at build time; do not edit.\n#pragma once\n\n")
string(APPEND body "#include <array>\n#include <cstdint>\n#include <string_view>\n\n")
string(APPEND body "namespace qzrecover::generated {\n\nstruct EmbeddedScript\n{\n")
string(APPEND body "    std::string_view name;\n    std::string_view content;\n")
string(APPEND body "    std::array<std::uint8_t, 32> digest;\n};\n\n")
list(LENGTH SCRIPTS count)
string(APPEND body "inline constexpr std::array<EmbeddedScript, ${count}> kScripts = {{\n")
foreach(script IN LISTS SCRIPTS)
  get_filename_component(name "${script}" NAME)
  file(READ "${script}" content)
  file(SHA256 "${script}" digest)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${digest}")
  string(APPEND body "    {\"${name}\", R\"qzscript(${content})qzscript\", {${bytes}}},\n")
endforeach()
string(APPEND body "}};\n\n} // namespace qzrecover::generated\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
