# The cartridge's Z80 player (player.asm), assembled with pasmo at build time and compiled
# into varnolt_export as the byte array of the generated cartridgeplayer.h.
find_program(VARNOLT_PASMO pasmo)
if(NOT VARNOLT_PASMO)
  message(FATAL_ERROR "pasmo, the Z80 assembler, is needed to build msx/export/cartridge/player.asm: "
    "install the Debian package pasmo")
endif()

set(player_dir ${CMAKE_CURRENT_BINARY_DIR}/cartridge)
add_custom_command(
  OUTPUT ${player_dir}/cartridgeplayer.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${player_dir}
  COMMAND ${VARNOLT_PASMO} ${CMAKE_CURRENT_SOURCE_DIR}/cartridge/player.asm ${player_dir}/player.bin
  COMMAND ${CMAKE_COMMAND} -DINPUT=${player_dir}/player.bin -DOUTPUT=${player_dir}/cartridgeplayer.h
    -P ${CMAKE_CURRENT_SOURCE_DIR}/cartridge/embed.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cartridge/player.asm ${CMAKE_CURRENT_SOURCE_DIR}/cartridge/embed.cmake
  COMMENT "Assembling the cartridge player"
  VERBATIM)
# A target of its own, so that copies of the library elsewhere (the fuzz build) can wait for it.
add_custom_target(varnolt_cartridge_player DEPENDS ${player_dir}/cartridgeplayer.h)
add_dependencies(varnolt_export varnolt_cartridge_player)
target_include_directories(varnolt_export PRIVATE ${player_dir})
