# The plug-in's own cross build: MinGW-w64 with the win32 thread model. Its runtime keeps no
# per-thread records of its own, so that loading and unloading Varleck.asi leaves no handle,
# TLS slot or memory behind; the posix model's static winpthreads keeps them for every thread
# that outlives the DLL. Everything else of the Windows build uses mingw-w64-x86_64.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
