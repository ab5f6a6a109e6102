# The tests' raw ZIP writer deflates with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
# A started workspace (support's StartedStorageTest) comes from the program's storage start-up, whose disk
# steps are use cases above this module.
target_link_libraries(${target} PRIVATE vantarel_use_cases)
