// The fake control's objects, in the SDK's C form of the interfaces (see fake_webview.h).
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
// After windows.h, which the SDK's header expects to come first.
#include <WebView2.h>
#include <objidl.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "tests/windows/fake_webview.h"

namespace velmora::webview_fake {

namespace {

// Takes no parameters although it stands in for methods with many. That works where the caller
// clears the arguments, as in the 64-bit Windows calling convention.
HRESULT STDMETHODCALLTYPE notImplemented() { return E_NOTIMPL; }

// A table of methods whose every slot answers E_NOTIMPL until the fake sets it.
template <class Vtbl>
Vtbl unimplemented() {
  Vtbl table;
  // In the C form a method table is a struct of nothing but function pointers, so it can be walked
  // as an array whose length is its size divided by that of one pointer.
  auto** slots = reinterpret_cast<void**>(&table);
  for (std::size_t i = 0; i < sizeof(Vtbl) / sizeof(void*); ++i) slots[i] = reinterpret_cast<void*>(&notImplemented);
  return table;
}

// Sets a slot to a function written over the fake's own object type (the same pointer the
// caller passes as This).
#define SLOT(table, name, function) (table).name = reinterpret_cast<decltype((table).name)>(+(function))

// COM has the caller free returned strings with CoTaskMemFree, so each getter must hand out a
// fresh block from the matching allocator. The + 1 copies the terminator as well.
LPWSTR coTaskText(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

// Every fake object: its table first (as COM lays an object out), its count of references,
// the interfaces it answers to, and how it is deleted.
struct Object {
  const void* lpVtbl;
  // Starts at 1: that first reference belongs to whoever called make, who must release it or pass
  // it on.
  ULONG references = 1;
  std::vector<const IID*> interfaces;
  // Set by make to a plain delete. An object that owns references to other fakes gets a
  // replacement that releases those first.
  void (*destroy)(Object*) = nullptr;
};

// Each accepted id gets the same pointer back, which holds because a later version's table begins
// with the tables of the versions before it. An unknown id clears the result and leaves the count
// alone.
HRESULT STDMETHODCALLTYPE queryInterface(Object* self, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  bool known = IsEqualIID(riid, IID_IUnknown);
  for (const IID* iid : self->interfaces) known = known || IsEqualIID(riid, *iid);
  if (!known) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The caller receives a reference of its own and has to release it.
  ++self->references;
  *out = self;
  return S_OK;
}
// The count is a plain integer without interlocking, so references to a fake must be taken and
// dropped on one thread.
ULONG STDMETHODCALLTYPE addRef(Object* self) { return ++self->references; }
ULONG STDMETHODCALLTYPE release(Object* self) {
  // The result is kept in a local because destroy frees the object that holds the count.
  const ULONG left = --self->references;
  if (left == 0) self->destroy(self);
  return left;
}

// Must run after unimplemented has filled the table, or these three slots would be overwritten and
// no fake could be queried or released.
template <class Vtbl>
void unknownSlots(Vtbl& table) {
  SLOT(table, QueryInterface, &queryInterface);
  SLOT(table, AddRef, &addRef);
  SLOT(table, Release, &release);
}

// A fake of type T (which begins with an Object) on the heap.
template <class T>
T* make(const void* table, std::initializer_list<const IID*> interfaces) {
  // The parentheses value-initialize the object, so pointers without a default, such as a back
  // pointer to the control, start as null until the caller sets them.
  auto* object = new T();
  // The base is the first member of each fake, so one address serves as the T, the Object and the
  // COM interface pointer.
  object->base.lpVtbl = table;
  object->base.interfaces = interfaces;
  // Deletes through the concrete type; deleting as an Object would skip the destructors of the
  // strings and vectors in T.
  object->base.destroy = [](Object* o) { delete reinterpret_cast<T*>(o); };
  return object;
}

// Only a cast: no reference is added, so the result is borrowed from the owner of the object.
template <class T>
IUnknown* unknown(T* object) {
  return reinterpret_cast<IUnknown*>(object);
}

}  // namespace

// ---- the objects --------------------------------------------------------------------------

struct FakeSettings { Object base; Record* record; };
// Shares the Answer instead of pointing at the event arguments, so the host can complete the
// deferral after those are gone.
struct FakeDeferral { Object base; std::shared_ptr<Answer> answer; };
struct FakeResponse { Object base; int status = 0; std::wstring reason, headers; std::string body; };
struct FakeRequest { Object base; std::wstring uri; };
// Owns one reference to the request, released by the destroy function that Request installs.
struct FakeResourceArgs { Object base; FakeRequest* request; std::shared_ptr<Answer> answer; };
struct FakeFile { Object base; std::wstring path; };
// Owns one reference to each file; get_Count and GetValueAtIndex read this vector directly.
struct FakeCollection { Object base; std::vector<FakeFile*> files; };
struct FakeMessageArgs { Object base; std::wstring source, json; FakeCollection* files; };
// The handlers write cancel through put_Cancel, and StartNavigation reads it back once they have
// run.
struct FakeStartingArgs { Object base; std::wstring uri; BOOL user = FALSE; BOOL cancel = FALSE; };
struct FakeCompletedArgs { Object base; BOOL success = TRUE; };
struct FakeNewWindowArgs { Object base; std::wstring uri; BOOL user = FALSE; BOOL handled = FALSE; };
// The control pointer in this and the next two types does not own anything: it is valid only as
// long as the FakeControl that made them.
struct FakeView { Object base; FakeControl::Impl* control; };
struct FakeController { Object base; FakeControl::Impl* control; };
struct FakeEnvironment { Object base; FakeControl::Impl* control; };

// The state behind one control: the record that the method tables write, the four long-lived
// objects with one reference each, and the registered handlers that the firing methods call.
struct FakeControl::Impl {
  Record record;
  FakeView* view = nullptr;
  FakeController* controller = nullptr;
  FakeEnvironment* environment = nullptr;
  FakeSettings* settings = nullptr;
  // One counter for all five maps, so a token is never given out twice, not even for different
  // events. It is raised before use: the first token is 1, and 0 never stands for a registration.
  std::int64_t lastToken = 0;
  // The host's handlers by token, as registered.
  std::map<std::int64_t, ICoreWebView2WebResourceRequestedEventHandler*> resource;
  std::map<std::int64_t, ICoreWebView2WebMessageReceivedEventHandler*> message;
  std::map<std::int64_t, ICoreWebView2NavigationStartingEventHandler*> starting;
  std::map<std::int64_t, ICoreWebView2NavigationCompletedEventHandler*> completed;
  std::map<std::int64_t, ICoreWebView2NewWindowRequestedEventHandler*> newWindow;

  template <class Handler>
  HRESULT add(std::map<std::int64_t, Handler*>& into, Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    // The map keeps this reference until remove or the control's destructor gives it back.
    handler->lpVtbl->AddRef(handler);
    token->value = ++lastToken;
    into[token->value] = handler;
    return S_OK;
  }
  template <class Handler>
  HRESULT remove(std::map<std::int64_t, Handler*>& from, EventRegistrationToken token) {
    auto it = from.find(token.value);
    // An unknown or already removed token is not an error, so a second removal changes nothing.
    if (it == from.end()) return S_OK;
    // Released before the erase, because the handler is reached through the iterator that the
    // erase invalidates.
    it->second->lpVtbl->Release(it->second);
    from.erase(it);
    return S_OK;
  }
  // Gives back the references of handlers that the host never removed, so that they do not leak
  // with the control.
  template <class Handler>
  static void releaseAll(std::map<std::int64_t, Handler*>& all) {
    for (auto& [token, handler] : all) handler->lpVtbl->Release(handler);
    all.clear();
  }
};

namespace {

// Each table is built once at start-up by a lambda and shared by all objects of its kind. This one
// is for version 5, whose table contains those of the earlier versions, so it serves all five
// settings interfaces the constructor lists.
const ICoreWebView2Settings5Vtbl kSettings = [] {
  auto t = unimplemented<ICoreWebView2Settings5Vtbl>();
  unknownSlots(t);
  SLOT(t, put_AreDefaultContextMenusEnabled, [](FakeSettings* s, BOOL v) -> HRESULT { s->record->contextMenus = v; return S_OK; });
  SLOT(t, put_AreDevToolsEnabled, [](FakeSettings* s, BOOL v) -> HRESULT { s->record->devTools = v; return S_OK; });
  SLOT(t, put_IsStatusBarEnabled, [](FakeSettings* s, BOOL v) -> HRESULT { s->record->statusBar = v; return S_OK; });
  SLOT(t, put_IsZoomControlEnabled, [](FakeSettings* s, BOOL v) -> HRESULT { s->record->zoom = v; return S_OK; });
  SLOT(t, put_IsPinchZoomEnabled, [](FakeSettings* s, BOOL v) -> HRESULT { s->record->pinchZoom = v; return S_OK; });
  return t;
}();

const ICoreWebView2DeferralVtbl kDeferral = [] {
  auto t = unimplemented<ICoreWebView2DeferralVtbl>();
  unknownSlots(t);
  // Marks the shared Answer, so a test that holds the result of Request sees the completion at
  // whatever time it comes.
  SLOT(t, Complete, [](FakeDeferral* d) -> HRESULT { d->answer->completed = true; return S_OK; });
  return t;
}();

const ICoreWebView2WebResourceResponseVtbl kResponse = [] {
  auto t = unimplemented<ICoreWebView2WebResourceResponseVtbl>();
  unknownSlots(t);
  // The status is the one property that can be read back through COM; put_Response takes the rest
  // straight from the fake's fields.
  SLOT(t, get_StatusCode, [](FakeResponse* r, int* v) -> HRESULT { *v = r->status; return S_OK; });
  return t;
}();

const ICoreWebView2WebResourceRequestVtbl kRequest = [] {
  auto t = unimplemented<ICoreWebView2WebResourceRequestVtbl>();
  unknownSlots(t);
  SLOT(t, get_Uri, [](FakeRequest* r, LPWSTR* v) -> HRESULT { *v = coTaskText(r->uri); return S_OK; });
  return t;
}();

const ICoreWebView2WebResourceRequestedEventArgsVtbl kResourceArgs = [] {
  auto t = unimplemented<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
  unknownSlots(t);
  SLOT(t, get_Request, [](FakeResourceArgs* a, Object** v) -> HRESULT {
    // A COM getter hands out a reference of the caller's own, so the request gains one here
    // besides the one the arguments hold. The other getters that return objects do the same.
    addRef(&a->request->base);
    *v = &a->request->base;
    return S_OK;
  });
  // Copies the fields at this moment and keeps no reference to the response. The cast assumes that
  // the response was made by this fake's CreateWebResourceResponse, and a second call overwrites
  // the first.
  SLOT(t, put_Response, [](FakeResourceArgs* a, FakeResponse* r) -> HRESULT {
    a->answer->answered = true;
    a->answer->status = r->status;
    a->answer->reason = r->reason;
    a->answer->headers = r->headers;
    a->answer->body = r->body;
    return S_OK;
  });
  SLOT(t, GetDeferral, [](FakeResourceArgs* a, FakeDeferral** v) -> HRESULT {
    // The reference from make passes to the host, whose last Release deletes the deferral; nothing
    // else keeps track of it.
    auto* d = make<FakeDeferral>(&kDeferral, {&IID_ICoreWebView2Deferral});
    d->answer = a->answer;
    a->answer->deferred = true;
    *v = d;
    return S_OK;
  });
  return t;
}();

const ICoreWebView2FileVtbl kFile = [] {
  auto t = unimplemented<ICoreWebView2FileVtbl>();
  unknownSlots(t);
  SLOT(t, get_Path, [](FakeFile* f, LPWSTR* v) -> HRESULT { *v = coTaskText(f->path); return S_OK; });
  return t;
}();

const ICoreWebView2ObjectCollectionViewVtbl kCollection = [] {
  auto t = unimplemented<ICoreWebView2ObjectCollectionViewVtbl>();
  unknownSlots(t);
  SLOT(t, get_Count, [](FakeCollection* c, UINT32* v) -> HRESULT { *v = static_cast<UINT32>(c->files.size()); return S_OK; });
  SLOT(t, GetValueAtIndex, [](FakeCollection* c, UINT32 i, Object** v) -> HRESULT {
    // Valid indexes run from 0 to the count less one: with two files, index 2 is refused and the
    // output stays untouched.
    if (i >= c->files.size()) return E_INVALIDARG;
    addRef(&c->files[i]->base);
    *v = &c->files[i]->base;
    return S_OK;
  });
  return t;
}();

const ICoreWebView2WebMessageReceivedEventArgs2Vtbl kMessageArgs = [] {
  auto t = unimplemented<ICoreWebView2WebMessageReceivedEventArgs2Vtbl>();
  unknownSlots(t);
  SLOT(t, get_Source, [](FakeMessageArgs* a, LPWSTR* v) -> HRESULT { *v = coTaskText(a->source); return S_OK; });
  SLOT(t, get_WebMessageAsJson, [](FakeMessageArgs* a, LPWSTR* v) -> HRESULT { *v = coTaskText(a->json); return S_OK; });
  // PostFromPage makes a collection even without files, so the host gets one with a count of 0
  // here, not null.
  SLOT(t, get_AdditionalObjects, [](FakeMessageArgs* a, Object** v) -> HRESULT {
    addRef(&a->files->base);
    *v = &a->files->base;
    return S_OK;
  });
  return t;
}();

const ICoreWebView2NavigationStartingEventArgsVtbl kStartingArgs = [] {
  auto t = unimplemented<ICoreWebView2NavigationStartingEventArgsVtbl>();
  unknownSlots(t);
  SLOT(t, get_Uri, [](FakeStartingArgs* a, LPWSTR* v) -> HRESULT { *v = coTaskText(a->uri); return S_OK; });
  SLOT(t, get_IsUserInitiated, [](FakeStartingArgs* a, BOOL* v) -> HRESULT { *v = a->user; return S_OK; });
  SLOT(t, put_Cancel, [](FakeStartingArgs* a, BOOL v) -> HRESULT { a->cancel = v; return S_OK; });
  SLOT(t, get_Cancel, [](FakeStartingArgs* a, BOOL* v) -> HRESULT { *v = a->cancel; return S_OK; });
  return t;
}();

const ICoreWebView2NavigationCompletedEventArgsVtbl kCompletedArgs = [] {
  auto t = unimplemented<ICoreWebView2NavigationCompletedEventArgsVtbl>();
  unknownSlots(t);
  SLOT(t, get_IsSuccess, [](FakeCompletedArgs* a, BOOL* v) -> HRESULT { *v = a->success; return S_OK; });
  // A success has no error to report and answers UNKNOWN; each failure looks like an aborted
  // connection, whatever the test meant by it.
  SLOT(t, get_WebErrorStatus, [](FakeCompletedArgs* a, COREWEBVIEW2_WEB_ERROR_STATUS* v) -> HRESULT {
    *v = a->success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
    return S_OK;
  });
  return t;
}();

const ICoreWebView2NewWindowRequestedEventArgsVtbl kNewWindowArgs = [] {
  auto t = unimplemented<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
  unknownSlots(t);
  SLOT(t, get_Uri, [](FakeNewWindowArgs* a, LPWSTR* v) -> HRESULT { *v = coTaskText(a->uri); return S_OK; });
  SLOT(t, get_IsUserInitiated, [](FakeNewWindowArgs* a, BOOL* v) -> HRESULT { *v = a->user; return S_OK; });
  // There is no getter for the host to read this back; RequestNewWindow takes it from the field.
  SLOT(t, put_Handled, [](FakeNewWindowArgs* a, BOOL v) -> HRESULT { a->handled = v; return S_OK; });
  return t;
}();

// Version 19's table starts with those of all earlier versions, so one table answers for the whole
// list of view interfaces in the constructor.
const ICoreWebView2_19Vtbl kView = [] {
  auto t = unimplemented<ICoreWebView2_19Vtbl>();
  unknownSlots(t);
  SLOT(t, get_Settings, [](FakeView* v, Object** out) -> HRESULT {
    addRef(&v->control->settings->base);
    *out = &v->control->settings->base;
    return S_OK;
  });
  // Only notes the address. No navigation event follows by itself: a test fires them with
  // StartNavigation and CompleteNavigation.
  SLOT(t, Navigate, [](FakeView* v, LPCWSTR uri) -> HRESULT { v->control->record.navigated.emplace_back(uri); return S_OK; });
  SLOT(t, PostWebMessageAsJson, [](FakeView* v, LPCWSTR json) -> HRESULT { v->control->record.posted.emplace_back(json); return S_OK; });
  // The filter is noted but not applied, and its resource context is dropped: Request reaches
  // every registered handler whatever the address.
  SLOT(t, AddWebResourceRequestedFilter, [](FakeView* v, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) -> HRESULT {
    v->control->record.filters.emplace_back(uri);
    return S_OK;
  });
  // The add and remove pairs differ only in the map they pass on; add and remove in Impl do the
  // counting of references and the tokens.
  SLOT(t, add_WebResourceRequested, [](FakeView* v, ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* k) -> HRESULT { return v->control->add(v->control->resource, h, k); });
  SLOT(t, remove_WebResourceRequested, [](FakeView* v, EventRegistrationToken k) -> HRESULT { return v->control->remove(v->control->resource, k); });
  SLOT(t, add_WebMessageReceived, [](FakeView* v, ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* k) -> HRESULT { return v->control->add(v->control->message, h, k); });
  SLOT(t, remove_WebMessageReceived, [](FakeView* v, EventRegistrationToken k) -> HRESULT { return v->control->remove(v->control->message, k); });
  SLOT(t, add_NavigationStarting, [](FakeView* v, ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* k) -> HRESULT { return v->control->add(v->control->starting, h, k); });
  SLOT(t, remove_NavigationStarting, [](FakeView* v, EventRegistrationToken k) -> HRESULT { return v->control->remove(v->control->starting, k); });
  SLOT(t, add_NavigationCompleted, [](FakeView* v, ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* k) -> HRESULT { return v->control->add(v->control->completed, h, k); });
  SLOT(t, remove_NavigationCompleted, [](FakeView* v, EventRegistrationToken k) -> HRESULT { return v->control->remove(v->control->completed, k); });
  SLOT(t, add_NewWindowRequested, [](FakeView* v, ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* k) -> HRESULT { return v->control->add(v->control->newWindow, h, k); });
  SLOT(t, remove_NewWindowRequested, [](FakeView* v, EventRegistrationToken k) -> HRESULT { return v->control->remove(v->control->newWindow, k); });
  SLOT(t, put_MemoryUsageTargetLevel, [](FakeView* v, COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) -> HRESULT {
    // Stored as a plain int, so the record's initial -1 can tell that no level was ever set.
    v->control->record.memoryLevel = static_cast<int>(level);
    return S_OK;
  });
  return t;
}();

const ICoreWebView2ControllerVtbl kController = [] {
  auto t = unimplemented<ICoreWebView2ControllerVtbl>();
  unknownSlots(t);
  SLOT(t, get_CoreWebView2, [](FakeController* c, Object** out) -> HRESULT {
    addRef(&c->control->view->base);
    *out = &c->control->view->base;
    return S_OK;
  });
  SLOT(t, put_IsVisible, [](FakeController* c, BOOL v) -> HRESULT { c->control->record.visible = v; return S_OK; });
  SLOT(t, put_Bounds, [](FakeController* c, RECT r) -> HRESULT { c->control->record.bounds = r; return S_OK; });
  // Only sets the flag. The handlers stay registered and can still be fired, so a test can see
  // whether the host removed them itself.
  SLOT(t, Close, [](FakeController* c) -> HRESULT { c->control->record.closed = true; return S_OK; });
  return t;
}();

const ICoreWebView2EnvironmentVtbl kEnvironment = [] {
  auto t = unimplemented<ICoreWebView2EnvironmentVtbl>();
  unknownSlots(t);
  // The controller comes at once (the runtime's comes later on the same thread's loop).
  SLOT(t, CreateCoreWebView2Controller, [](FakeEnvironment* e, HWND parent,
                                           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) -> HRESULT {
    // Recorded before the call below, because the host's handler runs inside it and may already
    // look at the record.
    e->control->record.parent = parent;
    // The controller is passed without an extra reference, so the handler must take its own to
    // keep it. The handler's result becomes the result of this method.
    return done->lpVtbl->Invoke(done, S_OK, reinterpret_cast<ICoreWebView2Controller*>(e->control->controller));
  });
  SLOT(t, CreateWebResourceResponse, [](FakeEnvironment*, IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                         FakeResponse** out) -> HRESULT {
    auto* r = make<FakeResponse>(&kResponse, {&IID_ICoreWebView2WebResourceResponse});
    r->status = status;
    // Both texts may come as null, from which a std::wstring must not be built; they become empty
    // strings.
    r->reason = reason ? reason : L"";
    r->headers = headers ? headers : L"";
    // Without a content stream the body stays empty. Otherwise it is read from the stream's
    // current position in pieces of up to 4096 bytes until a read brings none: 10000 bytes arrive
    // as 4096, 4096 and 1808.
    if (content) {
      char buffer[4096];
      ULONG read = 0;
      while (SUCCEEDED(content->lpVtbl->Read(content, buffer, sizeof buffer, &read)) && read > 0) r->body.append(buffer, read);
    }
    *out = r;
    return S_OK;
  });
  return t;
}();

}  // namespace

// ---- the control ----------------------------------------------------------------------------

FakeControl::FakeControl() : impl_(std::make_unique<Impl>()) {
  impl_->settings = make<FakeSettings>(&kSettings, {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                                                    &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                                    &IID_ICoreWebView2Settings5});
  // Points into the heap-allocated Impl, whose address stays the same for the control's lifetime.
  impl_->settings->record = &impl_->record;
  impl_->view = make<FakeView>(&kView, {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                                        &IID_ICoreWebView2_4, &IID_ICoreWebView2_5, &IID_ICoreWebView2_6,
                                        &IID_ICoreWebView2_7, &IID_ICoreWebView2_8, &IID_ICoreWebView2_9,
                                        &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
                                        &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15,
                                        &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18,
                                        &IID_ICoreWebView2_19});
  impl_->view->control = impl_.get();
  impl_->controller = make<FakeController>(&kController, {&IID_ICoreWebView2Controller});
  impl_->controller->control = impl_.get();
  impl_->environment = make<FakeEnvironment>(&kEnvironment, {&IID_ICoreWebView2Environment});
  impl_->environment->control = impl_.get();
}

FakeControl::~FakeControl() {
  // Handlers go first, while the fake objects still exist, in case letting go of one makes the
  // host release or call something here.
  Impl::releaseAll(impl_->resource);
  Impl::releaseAll(impl_->message);
  Impl::releaseAll(impl_->starting);
  Impl::releaseAll(impl_->completed);
  Impl::releaseAll(impl_->newWindow);
  // Drops only the control's own references. An object the host still holds lives on, but its
  // pointer to Impl does not, so the host must have stopped using the control by now.
  release(&impl_->environment->base);
  release(&impl_->controller->base);
  release(&impl_->view->base);
  release(&impl_->settings->base);
}

// Borrowed, like the controller below: a caller that wants to keep it asks for the interface with
// QueryInterface, which adds a reference.
IUnknown* FakeControl::environment() const { return unknown(impl_->environment); }
IUnknown* FakeControl::controller() const { return unknown(impl_->controller); }
const Record& FakeControl::record() const { return impl_->record; }
// The sum over all five kinds: one handler of each gives 5, and 0 means that the host has removed
// everything it registered.
int FakeControl::handlers() const {
  return static_cast<int>(impl_->resource.size() + impl_->message.size() + impl_->starting.size() +
                          impl_->completed.size() + impl_->newWindow.size());
}

void FakeControl::PostFromPage(const std::wstring& source, const std::wstring& json,
                               const std::vector<std::wstring>& files) {
  auto* collection = make<FakeCollection>(&kCollection, {&IID_ICoreWebView2ObjectCollectionView});
  for (const std::wstring& path : files) {
    auto* file = make<FakeFile>(&kFile, {&IID_ICoreWebView2File});
    file->path = path;
    // The collection takes over the reference from make, so the file is not released here.
    collection->files.push_back(file);
  }
  // Replaces the plain delete from make, which would free the vector of pointers but leave the
  // files behind.
  collection->base.destroy = [](Object* o) {
    auto* c = reinterpret_cast<FakeCollection*>(o);
    for (FakeFile* f : c->files) release(&f->base);
    delete c;
  };
  auto* args = make<FakeMessageArgs>(&kMessageArgs, {&IID_ICoreWebView2WebMessageReceivedEventArgs,
                                                     &IID_ICoreWebView2WebMessageReceivedEventArgs2});
  args->source = source;
  args->json = json;
  // Ownership of the collection moves to the arguments, whose destroy function releases it.
  args->files = collection;
  args->base.destroy = [](Object* o) {
    auto* a = reinterpret_cast<FakeMessageArgs*>(o);
    release(&a->files->base);
    delete a;
  };
  // A copy, so that a handler may add or remove registrations while it runs without upsetting the
  // loop. A handler added meanwhile is first called for the next event.
  auto handlers = impl_->message;
  for (auto& [token, h] : handlers)
    h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(impl_->view), reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
  // Usually the last reference, which frees the arguments, the collection and the files in turn;
  // if the host kept one, they live until it lets go.
  release(&args->base);
}

// The Answer can come back still empty: when the host took a deferral, its fields are filled later
// through the same shared object, so a test keeps the pointer and waits for completed.
std::shared_ptr<Answer> FakeControl::Request(const std::wstring& uri) {
  auto answer = std::make_shared<Answer>();
  auto* request = make<FakeRequest>(&kRequest, {&IID_ICoreWebView2WebResourceRequest});
  request->uri = uri;
  auto* args = make<FakeResourceArgs>(&kResourceArgs, {&IID_ICoreWebView2WebResourceRequestedEventArgs});
  args->request = request;
  args->answer = answer;
  args->base.destroy = [](Object* o) {
    auto* a = reinterpret_cast<FakeResourceArgs*>(o);
    release(&a->request->base);
    delete a;
  };
  auto handlers = impl_->resource;
  for (auto& [token, h] : handlers)
    h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(impl_->view), reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args));
  // The Answer outlives the arguments, since the caller and any deferral hold shares of it.
  release(&args->base);
  return answer;
}

// All handlers get the same arguments, so the last put_Cancel decides. With no handler registered
// the navigation counts as not cancelled.
bool FakeControl::StartNavigation(const std::wstring& uri, bool userInitiated) {
  auto* args = make<FakeStartingArgs>(&kStartingArgs, {&IID_ICoreWebView2NavigationStartingEventArgs});
  args->uri = uri;
  args->user = userInitiated ? TRUE : FALSE;
  auto handlers = impl_->starting;
  for (auto& [token, h] : handlers)
    h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(impl_->view), reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(args));
  // Read before the release, which may free the arguments.
  const bool cancelled = args->cancel != FALSE;
  release(&args->base);
  return cancelled;
}

// Independent of StartNavigation: a test may report the end of a navigation that it never started.
void FakeControl::CompleteNavigation(bool success) {
  auto* args = make<FakeCompletedArgs>(&kCompletedArgs, {&IID_ICoreWebView2NavigationCompletedEventArgs});
  args->success = success ? TRUE : FALSE;
  auto handlers = impl_->completed;
  for (auto& [token, h] : handlers)
    h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(impl_->view), reinterpret_cast<ICoreWebView2NavigationCompletedEventArgs*>(args));
  release(&args->base);
}

// Works like StartNavigation with the handled flag in place of cancel; false means that no handler
// claimed the window.
bool FakeControl::RequestNewWindow(const std::wstring& uri, bool userInitiated) {
  auto* args = make<FakeNewWindowArgs>(&kNewWindowArgs, {&IID_ICoreWebView2NewWindowRequestedEventArgs});
  args->uri = uri;
  args->user = userInitiated ? TRUE : FALSE;
  auto handlers = impl_->newWindow;
  for (auto& [token, h] : handlers)
    h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(impl_->view), reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args));
  const bool handled = args->handled != FALSE;
  release(&args->base);
  return handled;
}

}  // namespace velmora::webview_fake
