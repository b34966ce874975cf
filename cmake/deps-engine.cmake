# Libraries of the engine layer (alsa: the sound library's device layer, whose messages the sound
# driver keeps off a quiet console).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_ENGINE_LIBS REQUIRED IMPORTED_TARGET
  sdl2 glesv2 egl openal alsa libpng libturbojpeg vorbisfile vorbis ogg libpcre2-16 libpcre2-8 pugixml zlib)
target_link_libraries(qv_engine PUBLIC PkgConfig::QV_ENGINE_LIBS)
