// The source of the test programs' precompiled-header targets
// (cmake/Testing.cmake): CMake makes a target's precompiled header only for a
// language it has a source in. Nothing of it is linked.
