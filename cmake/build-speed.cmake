# Build speed: precompiled headers per target and the unity build.
#
# QV_PCH (on by default): a target of at least QV_PCH_MIN_SOURCES sources compiles its units
# against a precompiled header. A layer's holds the runtime's light core, the headers most of
# its units read (class declarations and registration, values, bytes, errors) and no more:
# every unit loads the whole header, and loading costs time in proportion to its size, so a
# header that few units use is cheaper parsed by those few. A test or benchmark program's holds
# its framework, the parts of the standard library most tests use and the whole runtime. A unit
# still includes what it uses; build with -DQV_PCH=OFF to check that nothing relies on the header.
#
# CMAKE_UNITY_BUILD (off by default, on in CI): sources are compiled in batches of
# CMAKE_UNITY_BUILD_BATCH_SIZE (16 here) per target, each batch one unit. Sources must not
# rely on each other's includes or file-scope names (anonymous namespaces with distinct names).
option(QV_PCH "Precompile the runtime's headers (and a test framework) per target" ON)
set(QV_PCH_MIN_SOURCES 10 CACHE STRING "Fewest sources of a target that gets a precompiled header")
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# The runtime's light core: what most units of a layer read, without <string>, <functional> or
# <unordered_map>.
set(QV_PCH_CORE ${CMAKE_SOURCE_DIR}/src/rt/Reflect.h ${CMAKE_SOURCE_DIR}/src/rt/Bytes.h
  ${CMAKE_SOURCE_DIR}/src/rt/Error.h)
# Test and benchmark programs: the standard library most of them use and the whole runtime.
set(QV_PCH_STD
  <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <memory> <optional>
  <span> <string> <unordered_map> <utility> <vector>)
set(QV_PCH_RT ${CMAKE_SOURCE_DIR}/src/rt/rt.h)

#   qv_precompile(<target> [<framework header>...])
# Without headers, a layer's precompiled header (the runtime's light core); with them, a test or
# benchmark program's (the framework, the standard library, the runtime).
# A target of fewer than QV_PCH_MIN_SOURCES sources gets none: building the header costs more
# than its few units save. In a unity build a target of one batch reads its headers once anyway.
function(qv_precompile target)
  if(NOT QV_PCH)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|c)$")
  list(LENGTH srcs n)
  if(n LESS QV_PCH_MIN_SOURCES)
    return()
  endif()
  if(CMAKE_UNITY_BUILD AND n LESS_EQUAL CMAKE_UNITY_BUILD_BATCH_SIZE)
    return()
  endif()
  if(ARGN)
    target_precompile_headers(${target} PRIVATE ${ARGN} ${QV_PCH_STD} "${QV_PCH_RT}")
  else()
    target_precompile_headers(${target} PRIVATE ${QV_PCH_CORE})
  endif()
endfunction()

# Units that see the GL headers are batched apart from the rest: GL's macros (GL_COMPRESSED_RGB8_ETC2,
# ...) spell names that the engine's own enumerations use, so a batch must not show them to a
# unit that did not ask for them. A unit sees them when it includes <GLES...> or, directly or
# through other headers, sdl/GL.h.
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

#   qv_unity_groups(<target>)
# In a unity build, puts the target's sources in batches of CMAKE_UNITY_BUILD_BATCH_SIZE, in their
# listed order: the units that see the GL headers in batches of their own, the rest together.
function(qv_unity_groups target)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_property(pattern GLOBAL PROPERTY QV_GL_PATTERN)
  if(NOT pattern)
    qv_gl_headers(pattern)
    set_property(GLOBAL PROPERTY QV_GL_PATTERN "${pattern}")
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch every source is an included file, so GCC takes a test deriving from a fixture in
    # its file's anonymous namespace for a header doing so.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # A batch size of 0 means no limit, as for CMake's own batches.
  set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  if(size LESS 1)
    set(size 1000000)
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(n_b 0)   # plain sources so far
  set(n_gl 0)  # sources that see GL so far
  foreach(s ${srcs})
    if(NOT s MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    file(STRINGS ${s} hit REGEX "${pattern}")
    if(hit)
      set(kind gl)
    else()
      set(kind b)
    endif()
    math(EXPR g "${n_${kind}} / ${size}")
    math(EXPR n_${kind} "${n_${kind}} + 1")
    set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${kind}${g})
  endforeach()
  if(n_gl GREATER 0)
    # The engine's names that GL's macros spell are declared before any unit of a batch can
    # include GL.
    set_target_properties(${target} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"hxd/PixelFormat.h\"")
  endif()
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
