# Linux on aarch64 (the instruction set of arm64-v8a phones), built on a Debian machine with its
# cross compiler (g++-aarch64-linux-gnu) and the arm64 libraries of multiarch
# (/usr/lib/aarch64-linux-gnu), and run under user-mode emulation (qemu-aarch64) — the test
# programs, the discovery of their tests and every ctest entry whose command is a target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch puts the arm64 libraries beside the build machine's under the same root, so the root
# is not moved; the architecture folder above picks the arm64 ones. Programs (python, the asset
# tools, the compilers) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config must read the arm64 .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The arm64 loader and libraries lie where multiarch installs them (/lib/ld-linux-aarch64.so.1,
# /usr/lib/aarch64-linux-gnu), which is where the emulator's guest looks.
find_program(ZELVORA_QEMU_AARCH64 qemu-aarch64)
if(ZELVORA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVORA_QEMU_AARCH64})
endif()
