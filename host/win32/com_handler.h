#pragma once
// The web view's completion and event handlers as small COM objects around a function: mingw
// has no WRL Callback/Implements, so each handler interface is implemented here once, by its
// Invoke's own signature.

#include <atomic>
#include <functional>
#include <utility>

#include "host/win32/webview2_sdk.h"

namespace velmora::host::win32 {

namespace detail {

template <class Method>
struct InvokeSignature;
template <class Interface, class... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;

  // COM interfaces have no destructor of their own: an object is deleted only by its own
  // Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
  class Handler final : public Interface {
   public:
    Handler(const IID& iid, Function function) : iid_(iid), function_(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      if (!out) return E_POINTER;
      if (riid == IID_IUnknown || riid == iid_) {
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG left = --references_;
      if (left == 0) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_ ? function_(args...) : S_OK; }

   private:
    ~Handler() = default;
    const IID& iid_;
    Function function_;
    std::atomic<ULONG> references_{1};
  };
#pragma GCC diagnostic pop
};

}  // namespace detail

// The function that a handler of `Interface` calls: HRESULT(the arguments of its Invoke).
template <class Interface>
using HandlerFunction = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Function;

// A new handler of `Interface` (whose id is `iid`) that calls `function`; the ComPtr holds its
// one reference.
template <class Interface>
ComPtr<Interface> MakeHandler(const IID& iid, HandlerFunction<Interface> function) {
  ComPtr<Interface> handler;
  handler.Attach(new typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Handler(iid, std::move(function)));
  return handler;
}

}  // namespace velmora::host::win32
