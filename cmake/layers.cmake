# Layers: each is an object library made of every source under its folders. Classes register
# themselves from their own source files, so programs link every object of the layers they use
# (nothing may be dropped, as a static archive would drop unreferenced files). With
# QV_SHARED_LAYERS each layer is a shared library instead, loaded whole: programs then link in
# moments, as CI builds.
#
#   qv_layer(<name> <folders and files> <layers below>)
# An entry ending in .cpp or .c names one source; a folder gives every source under it, except
# sources that a layer made before claimed by name (so a few sources can form a layer of their
# own, compiled once for the layer above and for the programs that need only them).

function(qv_layer name dirs deps)
  set(sources "")
  get_property(claimed GLOBAL PROPERTY QV_CLAIMED_SOURCES)
  foreach(d ${dirs})
    if(d MATCHES "\\.(cpp|c)$")
      list(APPEND sources ${CMAKE_SOURCE_DIR}/${d})
      set_property(GLOBAL APPEND PROPERTY QV_CLAIMED_SOURCES ${CMAKE_SOURCE_DIR}/${d})
      continue()
    endif()
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    if(claimed)
      list(REMOVE_ITEM s ${claimed})
    endif()
    list(APPEND sources ${s})
  endforeach()
  set(target qv_${name})
  # Every layer below this one, nearest first.
  set(closure "")
  foreach(dep ${deps})
    get_property(sub GLOBAL PROPERTY QV_CLOSURE_${dep})
    list(APPEND closure ${dep} ${sub})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY QV_CLOSURE_${name} "${closure}")
  if(sources)
    if(QV_SHARED_LAYERS)
      add_library(${target} SHARED ${sources})
      # Its calls into other libraries are bound as it loads rather than at each one's first
      # call: the play-tests' processes, forked from a program that loaded the layers, then find
      # them bound, where each bound again the thousands its start calls (a fiftieth of its
      # start-up under the sanitizers), for no start-up cost a program's start measures.
      target_link_options(${target} PRIVATE -Wl,-z,now)
    else()
      add_library(${target} OBJECT ${sources})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    foreach(dep ${deps})
      target_link_libraries(${target} PUBLIC qv_${dep})
    endforeach()
    if(EXISTS ${CMAKE_SOURCE_DIR}/cmake/deps-${name}.cmake)
      include(${CMAKE_SOURCE_DIR}/cmake/deps-${name}.cmake)
    endif()
    # The game's code under test runs in the layers: CI's sanitizer build optimises them alone,
    # while the programs that call them (tests, benches, fuzz targets) stay cheap to compile.
    if(QV_LAYER_OPTIMISATION)
      target_compile_options(${target} PRIVATE ${QV_LAYER_OPTIMISATION})
    endif()
    qv_precompile(${target})
    qv_unity_groups(${target})
    if(NOT QV_FULL_DEBUG_INFO)
      qv_light_debug_info(${target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    foreach(dep ${deps})
      target_link_libraries(${target} INTERFACE qv_${dep})
    endforeach()
  endif()
endfunction()

# Links a program with a layer and every layer below it.
function(qv_link target layer)
  get_property(closure GLOBAL PROPERTY QV_CLOSURE_${layer})
  foreach(l ${layer} ${closure})
    target_link_libraries(${target} PRIVATE qv_${l})
  endforeach()
endfunction()
