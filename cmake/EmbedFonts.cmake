# Both fonts come from Debian packages and are embedded at build time, so the
# program needs no font file at run time.
set(KAZE_CONSOLE_FONT /usr/share/consolefonts/Lat15-VGA8.psf.gz CACHE FILEPATH "8x8 PSF console font (gzip)")
set(KAZE_GOTHIC_FONT /usr/share/hershey-fonts/gothiceng.jhf CACHE FILEPATH "Hershey Gothic font (jhf)")
foreach(font ${KAZE_CONSOLE_FONT} ${KAZE_GOTHIC_FONT})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Font ${font} is missing: install the Debian packages console-setup-linux and hershey-fonts-data")
  endif()
endforeach()

set(font_dir ${CMAKE_BINARY_DIR}/fonts)
file(MAKE_DIRECTORY ${font_dir})
add_custom_command(
  OUTPUT ${font_dir}/ConsoleFontData.cpp
  COMMAND sh -c "gzip -dc '${KAZE_CONSOLE_FONT}' > '${font_dir}/console.psf'"
  COMMAND ${CMAKE_COMMAND} -DINPUT=${font_dir}/console.psf -DOUTPUT=${font_dir}/ConsoleFontData.cpp
          -DSYMBOL=kConsoleFontData -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${KAZE_CONSOLE_FONT} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  VERBATIM)
add_custom_command(
  OUTPUT ${font_dir}/GothicFontData.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${KAZE_GOTHIC_FONT} -DOUTPUT=${font_dir}/GothicFontData.cpp
          -DSYMBOL=kGothicFontData -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  DEPENDS ${KAZE_GOTHIC_FONT} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
  VERBATIM)
set(KAZE_FONT_SOURCES ${font_dir}/ConsoleFontData.cpp ${font_dir}/GothicFontData.cpp)
