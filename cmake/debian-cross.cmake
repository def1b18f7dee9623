# SPDX-License-Identifier: MIT
# Cross-compiling for another Debian architecture of the same release, with Debian's cross
# compiler for its GNU triplet (SKARVEL_CROSS_TRIPLET: aarch64-linux-gnu for arm64,
# arm-linux-gnueabihf for armhf) and that architecture's libraries installed beside the machine's
# own (dpkg --add-architecture), where CMake finds them by the compiler's multiarch folder. Qt's
# code generators are the machine's own (qt6-base-dev-tools). What is built runs where the kernel
# hands the architecture's programs to qemu (binfmt_misc).
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${SKARVEL_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${SKARVEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SKARVEL_CROSS_TRIPLET}-g++)
set(PKG_CONFIG_EXECUTABLE ${SKARVEL_CROSS_TRIPLET}-pkg-config)
# The compiler checks read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKARVEL_CROSS_TRIPLET)
