# Libraries of the data layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_DATA_LIBS REQUIRED IMPORTED_TARGET simdjson liblz4)
target_link_libraries(qv_data PUBLIC PkgConfig::QV_DATA_LIBS)
