# Per-target include roots, so that the build holds the layers.
#
# Headers are included by their path in the source tree
# ("platform/rtl/string_list.h"), yet only by targets that link the library
# that owns them. Each library gets a folder of its own in the build tree,
# holding one link, named by the library's path, to its source folder; that
# folder is the library's only include directory and reaches its users
# through target_link_libraries. A header of a library that a target does
# not link is not found, so such an include fails the build. A library's
# folder is a leaf of the tree: a link to a folder would show its subfolders
# too.

# Gives `target` the include root of the folder of the calling CMakeLists
# (PUBLIC for libraries, INTERFACE for interface libraries, PRIVATE for
# programs, whose own headers only they use).
function(tabulon_include_root target)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  # Made anew at each configure, so a moved source tree is followed.
  file(REMOVE ${root}/${path})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${path} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
