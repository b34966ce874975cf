# Libraries of the engine layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_ENGINE_LIBS REQUIRED IMPORTED_TARGET
  sdl2 glesv2 egl openal libpng libturbojpeg vorbisfile vorbis ogg libpcre2-16 libpcre2-8 pugixml zlib)
target_link_libraries(qv_engine PUBLIC PkgConfig::QV_ENGINE_LIBS)
