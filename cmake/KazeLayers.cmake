# Reading the chain of libraries, shared by the build (CMakeLists.txt) and the
# layering test (CheckLayering.cmake). The chain is a list of
# "folder:use,use,..." entries; a folder may include its own headers and those
# of every folder it reaches through its uses.

# Sets KAZE_FOLDERS (every folder of the chain, in order) and KAZE_USES_<folder>
# (its direct uses) in the caller's scope.
macro(kaze_read_layers layers)
  set(KAZE_FOLDERS "")
  foreach(_kaze_layer ${layers})
    string(REPLACE ":" ";" _kaze_parts "${_kaze_layer}")
    list(GET _kaze_parts 0 _kaze_folder)
    list(LENGTH _kaze_parts _kaze_count)
    set(KAZE_USES_${_kaze_folder} "")
    if(_kaze_count GREATER 1)
      list(GET _kaze_parts 1 _kaze_uses)
      string(REPLACE "," ";" KAZE_USES_${_kaze_folder} "${_kaze_uses}")
    endif()
    list(APPEND KAZE_FOLDERS ${_kaze_folder})
  endforeach()
endmacro()

# The folders <folder> may include: itself and all its uses reach.
function(kaze_reach folder out)
  set(found ${folder})
  set(queue ${KAZE_USES_${folder}})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST found)
      list(APPEND found ${next})
      list(APPEND queue ${KAZE_USES_${next}})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Include roots. The code that may see some folders gets an include root of
# its own: a folder of the build holding, for each of them, a folder of links
# to its headers (every file but the .cpp files), and nothing else. An include
# of a folder outside the chain is then not found. The links are one per file,
# in real folders, so "protocol/../shell/..." resolves inside the root and is
# not found either; a link to a whole folder would lead ".." back into src/.

# The file names of <dir> but its .cpp files, read once per configure run.
function(kaze_headers_of dir out)
  string(MAKE_C_IDENTIFIER "${dir}" key)
  get_property(known GLOBAL PROPERTY KAZE_HEADERS_KNOWN_${key} SET)
  if(NOT known)
    file(GLOB names CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
    list(FILTER names EXCLUDE REGEX "\\.cpp$")
    set_property(GLOBAL PROPERTY KAZE_HEADERS_KNOWN_${key} TRUE)
    set_property(GLOBAL PROPERTY KAZE_HEADERS_${key} "${names}")
  endif()
  get_property(names GLOBAL PROPERTY KAZE_HEADERS_${key})
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Makes <link_dir> hold exactly one link per header of <source_dir>.
function(kaze_link_headers link_dir source_dir)
  kaze_headers_of(${source_dir} names)
  if(EXISTS ${link_dir})
    file(GLOB present LIST_DIRECTORIES true RELATIVE ${link_dir} ${link_dir}/*)
    foreach(name ${present})
      if(NOT name IN_LIST names)
        file(REMOVE_RECURSE ${link_dir}/${name})
      endif()
    endforeach()
  endif()
  if(NOT names)
    return()
  endif()
  file(MAKE_DIRECTORY ${link_dir})
  foreach(name ${names})
    set(link ${link_dir}/${name})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL "${source_dir}/${name}")
        continue()
      endif()
    endif()
    file(REMOVE_RECURSE ${link})
    file(CREATE_LINK ${source_dir}/${name} ${link} SYMBOLIC)
  endforeach()
endfunction()

# Makes <root> the include root of <folders> as found in <source_dir>
# (<root>/<folder>/<name> for <source_dir>/<folder>/<name>).
function(kaze_include_root root source_dir)
  file(MAKE_DIRECTORY ${root})
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(name ${present})
    if(NOT name IN_LIST ARGN)
      file(REMOVE_RECURSE ${root}/${name})
    endif()
  endforeach()
  foreach(folder ${ARGN})
    kaze_link_headers(${root}/${folder} ${source_dir}/${folder})
  endforeach()
endfunction()
