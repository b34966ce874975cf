# Shader classes: the source of a class (<Name>.hxsl, beside its .h and .cpp) gives, through
# qv_shadergen, the class's members (<Name>.shader.h, used in the class body through its macro)
# and their definitions with the stored description (<Name>.shader.inc, included by its .cpp).
# One command per source, so changing a source regenerates that class alone; a base class's
# sources are found through the generator's depfile, so its subclasses follow it. Outputs whose
# text does not change keep their time stamp, so only what really changed is compiled again.
#
#   qv_shaders(<target> <root> <dir>...)  every .hxsl under the dirs, named by its path under root
function(qv_shaders target root)
  set(gen ${CMAKE_BINARY_DIR}/shadergen/${target})
  set(sources "")
  foreach(d ${ARGN})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.hxsl)
    list(APPEND sources ${s})
  endforeach()
  set(outputs "")
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${root} ${src})
    string(REGEX REPLACE "\\.hxsl$" "" rel ${rel})
    get_filename_component(dir ${gen}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(
      OUTPUT ${gen}/${rel}.shader.h ${gen}/${rel}.shader.inc
      COMMAND qv_shadergen ${src} ${gen}/${rel}.shader.h ${gen}/${rel}.shader.inc ${gen}/${rel}.shader.d
      DEPENDS ${src} qv_shadergen
      DEPFILE ${gen}/${rel}.shader.d
      COMMENT "Generating shader class ${rel}"
      VERBATIM)
    list(APPEND outputs ${gen}/${rel}.shader.h ${gen}/${rel}.shader.inc)
  endforeach()
  if(outputs)
    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} PUBLIC ${gen})
  endif()
endfunction()
