# The portal commands run against the real session registry over an in-memory window system.
target_link_libraries(${target} PRIVATE vantarel_native_portal)
