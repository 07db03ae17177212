#pragma once
// A system library opened when first needed instead of linked, and its functions looked up by
// name. The library stays loaded until the process ends. Linux only (dlopen).

#include <dlfcn.h>

#include <string>
#include <utility>

namespace velmora {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) error_ = dlerror();
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Points `fn` at the library's function `name`; false, with the error set, when the library
  // did not open or lacks it.
  template <typename F>
  bool Bind(F& fn, const char* name) {
    if (!handle_) return false;
    void* sym = dlsym(handle_, name);
    if (!sym) {
      error_ = std::string("нет функции ") + name;
      return false;
    }
    fn = reinterpret_cast<F>(sym);
    return true;
  }

  // Why the library or one of its functions could not be had.
  const std::string& Error() const { return error_; }
  void SetError(std::string error) { error_ = std::move(error); }

 private:
  void* handle_;
  std::string error_;
};

}  // namespace velmora
