# cmake -DINPUT=player.bin -DOUTPUT=cartridgeplayer.h [-DNAME=kCartridgePlayer]
# [-DSOURCE=player.asm] -P embed.cmake: an assembled player as a C++ array, 16 bytes a line.
if(NOT NAME)
  set(NAME kCartridgePlayer)
endif()
if(NOT SOURCE)
  set(SOURCE player.asm)
endif()
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
string(REPLACE ", \n" ",\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Made from msx/export/cartridge/${SOURCE} by embed.cmake at build time.\n"
  "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace varnolt::msx {\n\n"
  "inline constexpr std::array<std::uint8_t, ${size}> ${NAME}{\n${bytes}};\n\n"
  "}  // namespace varnolt::msx\n")
