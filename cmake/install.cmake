# What `cmake --install BUILD --prefix DIR` puts under DIR: the game and the maintainers' tools in
# bin/, its packs (res.pak, and res1.pak with the 3D levels' mip caches) in share/qornval/, where
# the program finds them from its own location (src/hxd/ResourceFolder.h), the desktop entry in
# share/applications/ and the icon the content generator draws in the icon theme's sizes. Tests,
# benchmarks and fuzz targets stay in the build. With QV_SHARED_LAYERS the layers' libraries go to
# lib/qornval/, which the installed programs find through their run path.
#   qv_install_programs(<target>...)
function(qv_install_programs)
  if(QV_SHARED_LAYERS)
    set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/qornval")
  endif()
  install(TARGETS ${ARGN} RUNTIME DESTINATION bin)
endfunction()

if(QV_SHARED_LAYERS)
  set_target_properties(qv_core qv_shaderlang qv_engine qv_script qv_data qv_game PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS qv_core qv_shaderlang qv_engine qv_script qv_data qv_game LIBRARY DESTINATION lib/qornval)
endif()
install(FILES ${CMAKE_BINARY_DIR}/res.pak ${CMAKE_BINARY_DIR}/res1.pak DESTINATION share/qornval)

# The icon: the generator's drawing of samples/icon/ in the theme's layout (<N>x<N>/apps/qornval.png).
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/icons.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/icons
  COMMAND qornval-samplegen --icons ${CMAKE_SOURCE_DIR}/samples ${CMAKE_BINARY_DIR}/icons
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/icons.stamp
  DEPENDS qornval-samplegen qornval-samplegen-raster ${CMAKE_SOURCE_DIR}/samples/icon/qornval.svg
  COMMENT "Drawing the desktop icon into icons/")
add_custom_target(qv_icons ALL DEPENDS ${CMAKE_BINARY_DIR}/icons.stamp)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor)

# The desktop entry starts the installed program by its full path, written as the install runs
# (the prefix given to `cmake --install` is known only then).
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/desktop-entry.cmake)
