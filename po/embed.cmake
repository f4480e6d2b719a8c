# Writes the compiled catalogue CATALOGUE into SOURCE as the bytes of NAME, so that a
# program without gettext (the Windows build) carries it inside.
file(READ ${CATALOGUE} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${SOURCE} "// Made by po/embed.cmake from ${CATALOGUE}.\n#include <cstddef>\n\n"
  "namespace varnolt {\nextern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}Size;\n"
  "alignas(4) const unsigned char ${NAME}[] = {\n${bytes}};\nconst std::size_t ${NAME}Size = ${size};\n}  // namespace varnolt\n")
