# The cartridge's Z80 player (player.asm), assembled with pasmo at build time and compiled
# into varnolt_export as the byte array of the generated cartridgeplayer.h.
find_program(VARNOLT_PASMO pasmo)
if(NOT VARNOLT_PASMO)
  message(FATAL_ERROR "pasmo, the Z80 assembler, is needed to build msx/export/cartridge/player.asm: "
    "install the Debian package pasmo")
endif()

set(player_dir ${CMAKE_CURRENT_BINARY_DIR}/cartridge)
set(player_src ${CMAKE_CURRENT_SOURCE_DIR}/cartridge)
add_custom_command(
  OUTPUT ${player_dir}/cartridgeplayer.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${player_dir}
  COMMAND ${VARNOLT_PASMO} -I ${player_src} ${player_src}/player.asm ${player_dir}/player.bin
  COMMAND ${CMAKE_COMMAND} -DINPUT=${player_dir}/player.bin -DOUTPUT=${player_dir}/cartridgeplayer.h
    -P ${player_src}/embed.cmake
  DEPENDS ${player_src}/player.asm ${player_src}/slot.asm ${player_src}/embed.cmake
  COMMENT "Assembling the cartridge player"
  VERBATIM)

# The sample road's player (pcmplayer.asm), once for each rate offered: PERIOD cycles of the
# MSX's 3579545 Hz clock a sample (7990, 11048 and 15040 Hz). The list is the one place the
# rates are stated: pcmplayers.h, written here, holds each image with its period.
set(pcm_periods 448 324 238)
set(pcm_headers)
set(pcm_index "// Made by msx/export/cartridge/player.cmake.\n#pragma once\n\n#include <array>\n#include <cstdint>\n#include <span>\n\n")
set(pcm_entries)
foreach(period ${pcm_periods})
  set(header ${player_dir}/pcmplayer${period}.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${player_dir}
    COMMAND ${VARNOLT_PASMO} -I ${player_src} --equ PERIOD=${period} ${player_src}/pcmplayer.asm
      ${player_dir}/pcmplayer${period}.bin
    COMMAND ${CMAKE_COMMAND} -DINPUT=${player_dir}/pcmplayer${period}.bin -DOUTPUT=${header}
      -DNAME=kPcmPlayer${period} -DSOURCE=pcmplayer.asm -P ${player_src}/embed.cmake
    DEPENDS ${player_src}/pcmplayer.asm ${player_src}/slot.asm ${player_src}/embed.cmake
    COMMENT "Assembling the sample player for ${period} cycles a sample"
    VERBATIM)
  list(APPEND pcm_headers ${header})
  string(APPEND pcm_index "#include \"pcmplayer${period}.h\"\n")
  list(APPEND pcm_entries "{${period}, kPcmPlayer${period}}")
endforeach()
list(LENGTH pcm_periods pcm_count)
list(JOIN pcm_entries ", " pcm_entries)
string(APPEND pcm_index "\nnamespace varnolt::msx {\n\n"
  "struct PcmPlayerImage {\n    int period;  // cycles a sample\n    std::span<const std::uint8_t> bytes;\n};\n\n"
  "inline constexpr std::array<PcmPlayerImage, ${pcm_count}> kPcmPlayers = {{${pcm_entries}}};\n\n"
  "}  // namespace varnolt::msx\n")
file(GENERATE OUTPUT ${player_dir}/pcmplayers.h CONTENT "${pcm_index}")

# A target of its own, so that copies of the library elsewhere (the fuzz build) can wait for it.
add_custom_target(varnolt_cartridge_player DEPENDS ${player_dir}/cartridgeplayer.h ${pcm_headers})
add_dependencies(varnolt_export varnolt_cartridge_player)
target_include_directories(varnolt_export PRIVATE ${player_dir})
