# Cross build for 64-bit ARM Linux from Debian 12 on x86-64, with Debian's packages only:
# g++-aarch64-linux-gnu, the arm64 libraries of multiarch (dpkg --add-architecture arm64) in
# /usr/lib/aarch64-linux-gnu, and qemu-user to run what the build makes. scripts/install-deps.sh
# installs them; scripts/cross-test.sh configures, builds and tests with this file:
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 packages share the root with the machine's own: find_package, find_library and
# find_path look in the multiarch folders (lib/aarch64-linux-gnu, lib/aarch64-linux-gnu/cmake)
# under /usr, where the arm64 libraries, their CMake packages and Qt's are.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config (MPFR) reads the arm64 .pc files only, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Qt's code generators (moc, rcc, uic) are the machine's own from qt6-base-dev-tools.
set(QT_HOST_PATH /usr CACHE PATH "Where the x86-64 Qt tools are")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
  "Where the x86-64 Qt tools' CMake packages are")

# CTest, gtest_discover_tests and custom commands run the arm64 executables under qemu-aarch64,
# whose loader and libraries are the arm64 ones in / (libc6:arm64 puts /lib/ld-linux-aarch64.so.1
# there).
find_program(TESSALINE_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSALINE_QEMU_AARCH64} -L /)
