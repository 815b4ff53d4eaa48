# The layering test. The include roots make the compiler refuse an include of
# a folder outside the chain; this test refuses what they cannot see:
#  - an include that finds a header without the include root: one with "." or
#    ".." in its path or an absolute path (the compiler looks first in the
#    including file's own folder, so "../shell/Screen.h" from src/labdata/ is
#    found), and one that is not "<folder>/<file>" in quotes (a header of ours
#    in angle brackets, an include through a macro);
#  - an include of a folder outside the chain in the two programs' sources,
#    which sit at the top of src/ and so see all of it; and, as a second
#    guard, in every file of src/<folder>/ and tests/<folder>/, whatever its
#    name ends in;
#  - a file at the top of src/ that is not a program's source (a header there
#    belongs to no layer), and a folder of src/ that is not in the chain.
# Run as
#   cmake -DSOURCE_DIR=<top> -DLAYERS=<"folder:uses,uses;..."> -DPROGRAMS=<"source:library;..."> -P CheckLayering.cmake
# Exits with an error listing every fault.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KazeLayers.cmake)
kaze_read_layers("${LAYERS}")

# The folders whose headers are ours: the chain's and the tests' shared fixtures.
set(own_folders ${KAZE_FOLDERS} support)
# Outside src/, the files read are those with these endings (src/ is read whole).
set(cxx_endings c cc cpp cxx h hh hpp hxx inc ipp tpp)

set(faults "")

# Every fault of one include line of <source>; <allowed> lists the folders it
# may name, or is "" when the include roots alone decide.
function(check_include source line allowed)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
  string(STRIP "${line}" line)
  set(found "")
  if(line MATCHES "^#[ \t]*include(_next)?[ \t]*\"([^\"]*)\"")
    set(path ${CMAKE_MATCH_2})
    set(quoted TRUE)
  elseif(line MATCHES "^#[ \t]*include(_next)?[ \t]*<([^>]*)>")
    set(path ${CMAKE_MATCH_2})
    set(quoted FALSE)
  else()
    list(APPEND found "${shown}: `${line}` names its header through a macro: write the header's path")
    set(faults ${faults} ${found} PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" ";" parts "${path}")
  list(GET parts 0 top)
  if(path MATCHES "^/" OR "." IN_LIST parts OR ".." IN_LIST parts)
    list(APPEND found "${shown}: `${line}` reaches past the include root: write \"<folder>/<file>\"")
  elseif(NOT quoted)
    if(top IN_LIST own_folders)
      list(APPEND found "${shown}: `${line}` includes a header of ours in angle brackets: write \"${path}\"")
    endif()
  elseif(NOT path MATCHES "/")
    list(APPEND found "${shown}: `${line}` names no folder: write \"<folder>/${path}\"")
  elseif(allowed AND NOT top IN_LIST allowed)
    string(REPLACE ";" ", " allowed_text "${allowed}")
    list(APPEND found "${shown}: includes ${top}/, but it may include only ${allowed_text}")
  endif()
  set(faults ${faults} ${found} PARENT_SCOPE)
endfunction()

# check_include over every include line of each file of <sources>.
function(check_sources allowed)
  foreach(source ${ARGN})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      check_include(${source} "${line}" "${allowed}")
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

# src/: the chain's folders and the programs' sources, nothing else.
set(program_sources "")
foreach(program ${PROGRAMS})
  string(REPLACE ":" ";" parts "${program}")
  list(GET parts 0 source)
  list(GET parts 1 library)
  list(APPEND program_sources ${source})
  set(library_of_${source} ${library})
endforeach()
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/src/${entry})
    if(NOT entry IN_LIST KAZE_FOLDERS)
      list(APPEND faults "src/${entry}/ has no place in the chain (add it to KAZE_LAYERS)")
      continue()
    endif()
    kaze_reach(${entry} allowed)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${entry}/*)
    check_sources("${allowed}" ${sources})
  elseif(entry IN_LIST program_sources)
    kaze_reach(${library_of_${entry}} allowed)
    check_sources("${allowed}" ${SOURCE_DIR}/src/${entry})
  else()
    list(APPEND faults "src/${entry} belongs to no layer: only the programs' sources sit at the top of src/, so move it into the folder of the library it belongs to")
  endif()
endforeach()

# tests/<folder>/ sees what its library sees, and support/; the other test
# folders, bench/ and fuzz/ have include roots from the libraries they link.
file(GLOB test_folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/tests ${SOURCE_DIR}/tests/*)
foreach(folder ${test_folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/tests/${folder})
    continue()
  endif()
  set(allowed "")
  if(folder IN_LIST KAZE_FOLDERS)
    kaze_reach(${folder} allowed)
    list(APPEND allowed support)
  endif()
  list(TRANSFORM cxx_endings PREPEND ${SOURCE_DIR}/tests/${folder}/*. OUTPUT_VARIABLE patterns)
  file(GLOB sources ${patterns})
  check_sources("${allowed}" ${sources})
endforeach()
foreach(dir fuzz bench bench/*)
  list(TRANSFORM cxx_endings PREPEND ${SOURCE_DIR}/${dir}/*. OUTPUT_VARIABLE patterns)
  file(GLOB sources ${patterns})
  check_sources("" ${sources})
endforeach()

if(faults)
  list(JOIN faults "\n  " text)  # indented: printed as written, one fault a line
  message(FATAL_ERROR "Includes against the chain of libraries:\n  ${text}")
endif()
message(STATUS "Every include follows the chain of libraries.")
