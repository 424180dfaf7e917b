#include "tk/tk.h"

#include <tcl.h>

namespace tk {

StringVar::StringVar(Root& root, std::string name, std::string_view initial)
    : root_(root), name_(std::move(name)) {
  set(initial);
}

StringVar::~StringVar() {
  if (traced_)
    Tcl_UntraceVar2(root_.interp(), name_.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY,
                    traced, this);
}

std::string StringVar::get() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(root_.interp(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  if (!value) return {};
  int n = 0;
  const char* s = Tcl_GetStringFromObj(value, &n);
  return std::string(s, static_cast<std::size_t>(n));
}

void StringVar::set(std::string_view value) {
  Tcl_Obj* obj = Tcl_NewStringObj(value.data(), static_cast<int>(value.size()));
  Tcl_IncrRefCount(obj);
  Tcl_SetVar2Ex(root_.interp(), name_.c_str(), nullptr, obj, TCL_GLOBAL_ONLY);
  Tcl_DecrRefCount(obj);
  // Tcl runs no trace of a variable for a write made inside that variable's own trace;
  // such a write is still a write, so notify it here.
  if (notifying_ > 0) notify();
}

void StringVar::on_write(std::function<void()> fn) {
  notify_.push_back(std::move(fn));
  if (!traced_) {
    Tcl_TraceVar2(root_.interp(), name_.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY,
                  traced, this);
    traced_ = true;
  }
}

char* StringVar::traced(void* self, Tcl_Interp*, const char*, const char*, int flags) {
  if (!(flags & TCL_INTERP_DESTROYED)) static_cast<StringVar*>(self)->notify();
  return nullptr;
}

void StringVar::notify() {
  ++notifying_;
  for (auto& fn : notify_) {
    try {
      fn();
    } catch (...) {
      // A failing notification ends only itself; the write stands.
    }
  }
  --notifying_;
}

BoolVar::BoolVar(Root& root, std::string name, bool initial)
    : StringVar(root, std::move(name), initial ? "1" : "0") {}

bool BoolVar::get() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(root_.interp(), name().c_str(), nullptr, TCL_GLOBAL_ONLY);
  int b = 0;
  if (!value || Tcl_GetBooleanFromObj(nullptr, value, &b) != TCL_OK) return false;
  return b != 0;
}

void BoolVar::set(bool value) { StringVar::set(value ? "1" : "0"); }

}  // namespace tk
