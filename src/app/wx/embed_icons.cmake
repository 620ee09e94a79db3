# Writes OUTPUT, a C++ source holding the PNG files of SIZES from RES_DIR
# (named tarnwick-N.png) as the table app_icon::ICON_IMAGES.
set(arrays "")
set(entries "")
foreach(size IN LISTS SIZES)
  file(READ "${RES_DIR}/tarnwick-${size}.png" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char PNG_${size}[] = {\n${bytes}};\n")
  string(APPEND entries "    IconImage{${size}, PNG_${size}, sizeof PNG_${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from src/app/res by embed_icons.cmake.\n#include <array>\n\n#include \"app/wx/app_icon_data.h\"\n\nnamespace app_icon {\nnamespace {\n\n${arrays}\nconst std::array IMAGES{\n${entries}};\n\n}  // namespace\n\nconst std::span<const IconImage> ICON_IMAGES(IMAGES);\n\n}  // namespace app_icon\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
