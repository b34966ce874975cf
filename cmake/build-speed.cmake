# Build speed: precompiled headers per target and the unity build.
#
# QV_PCH (on by default): every layer, test program and benchmark program compiles its units
# against a precompiled header of the stable, heavy includes: the parts of the standard library
# most units use and the runtime (src/rt), plus the test or benchmark framework. A unit still
# includes what it uses; build with -DQV_PCH=OFF to check that nothing relies on the header.
#
# CMAKE_UNITY_BUILD (off by default, on in CI): sources are compiled in batches of
# CMAKE_UNITY_BUILD_BATCH_SIZE (16 here) per target, each batch one unit. Sources must not
# rely on each other's includes or file-scope names (anonymous namespaces with distinct names).
option(QV_PCH "Precompile the standard library and runtime headers per target" ON)
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

set(QV_PCH_STD
  <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <memory> <optional>
  <span> <string> <unordered_map> <utility> <vector>)
# The runtime: everything every layer above it builds on.
set(QV_PCH_RT ${CMAKE_SOURCE_DIR}/src/rt/rt.h)

# Precompiles the standard library and the runtime for a target, plus the given extra headers
# (the test or benchmark framework).
# In a unity build a target of one batch reads its headers once anyway: it gets none.
function(qv_precompile target)
  if(NOT QV_PCH)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(LENGTH srcs n)
  if(CMAKE_UNITY_BUILD AND n LESS_EQUAL CMAKE_UNITY_BUILD_BATCH_SIZE)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${QV_PCH_STD} ${ARGN} "${QV_PCH_RT}")
endfunction()

# Units that see the GL headers stay out of unity batches: GL's macros (GL_COMPRESSED_RGB8_ETC2,
# ...) spell names that the engine's own enumerations use. A unit sees them when it includes
# <GLES...> or, directly or through other headers, sdl/GL.h.
function(qv_gl_headers out)
  file(GLOB_RECURSE headers ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/tests/*.h)
  set(pattern "#include [<\"](GLES|EGL|sdl/GL\\.h)")
  set(found "")
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(h ${headers})
      if(NOT h IN_LIST found)
        file(STRINGS ${h} hit REGEX "${pattern}")
        if(hit)
          list(APPEND found ${h})
          get_filename_component(n ${h} NAME)
          string(REPLACE "." "\\." n ${n})
          string(APPEND pattern "|[\"/]${n}\"")
          set(changed TRUE)
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

function(qv_unity_exclude target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_property(pattern GLOBAL PROPERTY QV_GL_PATTERN)
  if(NOT pattern)
    qv_gl_headers(pattern)
    set_property(GLOBAL PROPERTY QV_GL_PATTERN "${pattern}")
  endif()
  get_target_property(srcs ${target} SOURCES)
  foreach(s ${srcs})
    file(STRINGS ${s} hit REGEX "${pattern}")
    if(hit)
      set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Line tables only (-g1): enough for the call stacks of failures, sanitizer reports and profiles,
# at a fraction of the cost of full debug information (which also makes every precompiled header
# larger and slower to load). Test and benchmark programs always; the layers unless
# QV_FULL_DEBUG_INFO is on (for stepping through the engine with its variables).
option(QV_FULL_DEBUG_INFO "Full debug information in the layers" OFF)
function(qv_light_debug_info target)
  if(CMAKE_BUILD_TYPE MATCHES "RelWithDebInfo|Debug")
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()

# Test sources are compiled with -Og: the code under test is the layers' (optimised as the build
# type says); the tests' own bodies, long runs of expanded assertions, need no -O2, which costs
# about a third more to compile them.
function(qv_test_optimisation target)
  if(CMAKE_BUILD_TYPE MATCHES "RelWithDebInfo|Release")
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()
