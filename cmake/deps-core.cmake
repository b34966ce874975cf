# Libraries of the core layer.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_CORE_LIBS REQUIRED IMPORTED_TARGET libcrypto)
target_link_libraries(qv_core PUBLIC Threads::Threads PkgConfig::QV_CORE_LIBS)
