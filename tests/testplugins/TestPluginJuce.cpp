// The framework's module sources are added to this target by CMake; this file
// only gives the test plug-ins' shared framework library a unit of its own.
