# Cross build for 32-bit ARM Linux (hard-float) with Debian's
# g++-arm-linux-gnueabihf; programs run under qemu-user against the
# sysroot the cross packages install.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(RIREVOZOVE_ARM_TRIPLE arm-linux-gnueabihf)
set(RIREVOZOVE_ARM_SYSROOT /usr/${RIREVOZOVE_ARM_TRIPLE})

set(CMAKE_C_COMPILER ${RIREVOZOVE_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RIREVOZOVE_ARM_TRIPLE}-g++)
set(CMAKE_NM ${RIREVOZOVE_ARM_TRIPLE}-nm CACHE FILEPATH "")
set(CMAKE_READELF ${RIREVOZOVE_ARM_TRIPLE}-readelf CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${RIREVOZOVE_ARM_TRIPLE}-objdump CACHE FILEPATH "")

# Debian's multiarch name of the target, for the library directory of an
# install under /usr (lib/arm-linux-gnueabihf), as a native build gets it.
set(CMAKE_LIBRARY_ARCHITECTURE ${RIREVOZOVE_ARM_TRIPLE})
set(CMAKE_STRIP ${RIREVOZOVE_ARM_TRIPLE}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH ${RIREVOZOVE_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${RIREVOZOVE_ARM_SYSROOT})
