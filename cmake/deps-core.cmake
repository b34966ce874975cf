# Libraries of the core layer.
find_package(Threads REQUIRED)
target_link_libraries(qv_core PUBLIC Threads::Threads)
