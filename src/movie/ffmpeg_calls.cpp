/*
 * Opens FFmpeg's shared libraries at run time and fills a table of function pointers from them.
 * The constructor opens all the libraries first, then looks up every function of the macro list in
 * its library's handle. The first failure ends it with an exception that names all the packages
 * and gives the loader's text.
 */
#include "movie/ffmpeg_calls.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "numeric/error.h"

namespace tessaline::ffmpeg {

namespace {

struct LibraryName {
  const char* stem;  // the soname without ".so.MAJOR", and Debian's package without MAJOR
  int major;
};

// Rows stand in the order of the Library enumeration, since a row's index also picks its handle.
constexpr std::array<LibraryName, kLibraryCount> kLibraryNames = {{
    {"libavutil", LIBAVUTIL_VERSION_MAJOR},
    {"libswscale", LIBSWSCALE_VERSION_MAJOR},
    {"libavcodec", LIBAVCODEC_VERSION_MAJOR},
    {"libavformat", LIBAVFORMAT_VERSION_MAJOR},
}};

// The loader's text may be null, as dlerror gives null when it has no error to report.
[[noreturn]] void ThrowUnloadable(const char* loaderText) {
  std::string packages;
  for (const LibraryName& name : kLibraryNames)
    packages +=
        (packages.empty() ? "" : ", ") + std::string(name.stem) + std::to_string(name.major);
  throw TessalineError("movies need FFmpeg's libraries (Debian: " + packages +
                       "): " + (loaderText != nullptr ? loaderText : "not loaded"));
}

// Sets the function pointer from the address dlsym gives; copied, as C++ converts no object
// pointer to a function pointer.
template <class Function>
void Find(void* handle, const char* name, Function& function) {
  ::dlerror();
  void* const address = ::dlsym(handle, name);
  // The dlerror call before the lookup dropped any older message, so this text belongs to this
  // name.
  if (address == nullptr) ThrowUnloadable(::dlerror());
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
}

}  // namespace

// RTLD_NODELETE keeps the library mapped, so closing gives back only the handle.
void Libraries::Close::operator()(void* handle) const { static_cast<void>(::dlclose(handle)); }

Libraries::Libraries() {
  for (std::size_t i = 0; i < kLibraryCount; ++i) {
    const LibraryName& name = kLibraryNames[i];
    // With major 59, "libavutil" gives "libavutil.so.59".
    const std::string soname = std::string(name.stem) + ".so." + std::to_string(name.major);
    handles_[i].reset(::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (handles_[i] == nullptr) ThrowUnloadable(::dlerror());
  }
#define TESSALINE_FFMPEG_FIND(library, name) Find(handles_[library].get(), #name, calls_.name);
  TESSALINE_FFMPEG_FUNCTIONS(TESSALINE_FFMPEG_FIND)
#undef TESSALINE_FFMPEG_FIND
}

}  // namespace tessaline::ffmpeg
