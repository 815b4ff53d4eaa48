# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedFile.cmake
# Writes the bytes of INPUT as a std::span<const unsigned char> named kaze::fonts::SYMBOL.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${INPUT}; do not edit.\n"
"#include <cstddef>\n#include <span>\n"
"namespace kaze::fonts {\n"
"namespace { const unsigned char data[${byte_count}] = {\n${bytes}\n}; }\n"
"extern const std::span<const unsigned char> ${SYMBOL}(data, ${byte_count});\n"
"}\n")
