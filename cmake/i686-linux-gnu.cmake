# Cross-builds for i686 Linux with Debian's g++-i686-linux-gnu:
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
# The tests then run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_prefix i686-linux-gnu)
set(qemu_program qemu-i386)
# Linked statically: under qemu-i386 7.2, the child of a fork in a dynamically linked program
# spins before it runs a line of its own, and the tests fork to start the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
