#include "tk/tk.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include <tcl.h>
#include <unistd.h>  // F_OK
#include <tk.h>

#include "gcc_false_alarms.h"
#include "tk/notifier.h"

namespace tk {

Word::Word(double n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", n);
  text_ = buf;
}

namespace {

// Owns one reference to each object of a command's words for the length of a call.
class ObjVector {
 public:
  template <class Range>
  explicit ObjVector(const Range& words) {
    objs_.reserve(words.size());
    for (const Word& w : words) {
      Tcl_Obj* o = Tcl_NewStringObj(w.text().data(), static_cast<int>(w.text().size()));
      Tcl_IncrRefCount(o);
      objs_.push_back(o);
    }
  }
  ~ObjVector() {
    for (Tcl_Obj* o : objs_) Tcl_DecrRefCount(o);
  }
  int size() const { return static_cast<int>(objs_.size()); }
  Tcl_Obj* const* data() const { return objs_.data(); }

 private:
  std::vector<Tcl_Obj*> objs_;
};

std::string text_of(Tcl_Obj* obj) {
  int n = 0;
  const char* s = Tcl_GetStringFromObj(obj, &n);
  return std::string(s, static_cast<std::size_t>(n));
}

// Tcl's objects need its subsystems up, with or without an interpreter.
void ensure_tcl() {
  static const bool once = [] {
#ifndef _WIN32
    install_notifier();
#endif
    Tcl_FindExecutable(nullptr);
    return true;
  }();
  (void)once;
}

}  // namespace

std::string list(std::initializer_list<Word> elements) {
  ensure_tcl();
  ObjVector objs(elements);
  Tcl_Obj* l = Tcl_NewListObj(objs.size(), objs.data());
  Tcl_IncrRefCount(l);
  std::string out = text_of(l);
  Tcl_DecrRefCount(l);
  return out;
}

std::string font(std::string_view family, int size, std::string_view style) {
  if (style.empty()) return list({family, size});
  return list({family, size, style});
}

// Everything that runs on Tcl's behalf goes through these, so that no C++ exception ever
// unwinds through Tcl's C frames.
struct RootAccess {
  struct Posted {
    Tcl_Event header;  // must come first: Tcl frees the event through it
    Root* root;
    std::function<void()>* fn;
  };

  static int run_posted(Tcl_Event* event, int flags) {
    if (!(flags & TCL_WINDOW_EVENTS)) return 0;  // leave it for the main loop
    auto* posted = reinterpret_cast<Posted*>(event);
    std::unique_ptr<std::function<void()>> fn(posted->fn);
    if (posted->root->alive()) guarded(*fn);
    return 1;
  }

  static void run_timer(ClientData data) {
    auto* timer = static_cast<std::pair<Root*, std::function<void()>>*>(data);
    std::unique_ptr<std::pair<Root*, std::function<void()>>> owned(timer);
    if (timer->first->alive()) guarded(timer->second);
  }

  static int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* handler = static_cast<Root::Handler*>(data);
    std::vector<std::string> args;
    for (int i = 1; i < objc; ++i) args.push_back(text_of(objv[i]));
    try {
      (*handler)(args);
      return TCL_OK;
    } catch (const std::exception& e) {
      Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    } catch (...) {
      Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
    }
    return TCL_ERROR;
  }

  static void on_structure(ClientData data, XEvent* event) {
    if (event->type == DestroyNotify) static_cast<Root*>(data)->alive_ = false;
  }

  // An error inside one timer step or posted call ends only that call.
  static void guarded(const std::function<void()>& fn) {
    try {
      fn();
    } catch (...) {
    }
  }
};

namespace {

struct ObjRef {
  explicit ObjRef(Tcl_Obj* o) : obj(o) { Tcl_IncrRefCount(obj); }
  ~ObjRef() { Tcl_DecrRefCount(obj); }
  ObjRef(const ObjRef&) = delete;
  ObjRef& operator=(const ObjRef&) = delete;
  Tcl_Obj* obj;
};

// A Tcl script library shipped in lib/tcl8.6 inside the program folder comes first. By
// itself Tcl looks for lib/ beside the program folder, in its parent, which would split the
// Windows program into two folders. Tk's library is then found beside Tcl's. The folder is
// `program_dir` when given, else the executable's as Tcl names it.
void prefer_bundled_library(Tcl_Interp* interp, const std::string& program_dir) {
  // Until Tcl has asked for the working folder, it opens every file by the normalized form
  // of its name, in which each part is the long name; through it Tcl would lose a short
  // form of the program folder again (paths.h says why Windows may need one). Asked once, it
  // opens files by their names as given.
  if (Tcl_Obj* cwd = Tcl_FSGetCwd(nullptr)) Tcl_DecrRefCount(cwd);
  const bool given = !program_dir.empty();
  const char* exe_path = Tcl_GetNameOfExecutable();
  if (!given && !exe_path) return;
  ObjRef start(given ? Tcl_NewStringObj(program_dir.data(), static_cast<int>(program_dir.size()))
                     : Tcl_NewStringObj(exe_path, -1));
  int count = 0;
  ObjRef parts(Tcl_FSSplitPath(start.obj, &count));
  if (count < (given ? 1 : 2)) return;
  if (!given) Tcl_ListObjReplace(nullptr, parts.obj, count - 1, 1, 0, nullptr);
  Tcl_ListObjAppendElement(nullptr, parts.obj, Tcl_NewStringObj("lib", -1));
  Tcl_ListObjAppendElement(nullptr, parts.obj, Tcl_NewStringObj("tcl" TCL_VERSION, -1));
  ObjRef library(Tcl_FSJoinPath(parts.obj, -1));
  ObjRef init_name(Tcl_NewStringObj("init.tcl", -1));
  ObjRef init(Tcl_FSJoinToPath(library.obj, 1, &init_name.obj));
  if (Tcl_FSAccess(init.obj, F_OK) == 0) {
    Tcl_SetVar2Ex(interp, "tcl_library", nullptr, library.obj, TCL_GLOBAL_ONLY);
  }
}

}  // namespace

std::unique_ptr<Root> Root::create(std::string* error, const std::string& program_dir) {
  ensure_tcl();
  Tcl_Interp* interp = Tcl_CreateInterp();
  prefer_bundled_library(interp, program_dir);
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) {
    if (error) *error = Tcl_GetStringResult(interp);
    Tcl_DeleteInterp(interp);
    return nullptr;
  }
  return std::unique_ptr<Root>(new Root(interp));
}

Root::Root(Tcl_Interp* interp) : interp_(interp), ui_thread_(Tcl_GetCurrentThread()) {
  Tk_CreateEventHandler(Tk_MainWindow(interp_), StructureNotifyMask, RootAccess::on_structure,
                        this);
}

Root::~Root() {
  if (alive()) {
    try {
      eval({"destroy", "."});
    } catch (const Error&) {
    }
  }
  Tcl_DeleteInterp(interp_);
}

bool Root::on_ui_thread() const { return Tcl_GetCurrentThread() == ui_thread_; }

void Root::assert_ui_thread() const { assert(on_ui_thread() && "Tk called off the UI thread"); }

std::string Root::eval(const Words& words) {
  assert_ui_thread();
  ObjVector objs(words);
  if (Tcl_EvalObjv(interp_, objs.size(), objs.data(), TCL_EVAL_GLOBAL) != TCL_OK)
    throw Error(Tcl_GetStringResult(interp_));
  return text_of(Tcl_GetObjResult(interp_));
}

void Root::command(const std::string& name, Handler fn) {
  assert_ui_thread();
  handlers_.push_back(std::make_unique<Handler>(std::move(fn)));
  Tcl_CreateObjCommand(interp_, name.c_str(), RootAccess::run_command, handlers_.back().get(),
                       nullptr);
}

void Root::command(const std::string& name, std::function<void()> fn) {
  command(name, [fn = std::move(fn)](const std::vector<std::string>&) { fn(); });
}

void Root::after(int ms, std::function<void()> fn) {
  assert_ui_thread();
  auto* timer = new std::pair<Root*, std::function<void()>>(this, std::move(fn));
  Tcl_CreateTimerHandler(ms, RootAccess::run_timer, timer);
}

void Root::post(std::function<void()> fn) {
  auto* event = reinterpret_cast<RootAccess::Posted*>(Tcl_Alloc(sizeof(RootAccess::Posted)));
  event->header.proc = RootAccess::run_posted;
  event->header.nextPtr = nullptr;
  event->root = this;
  event->fn = new std::function<void()>(std::move(fn));
  auto thread = static_cast<Tcl_ThreadId>(const_cast<void*>(ui_thread_));
  Tcl_ThreadQueueEvent(thread, &event->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(thread);
}

WorkerThread::~WorkerThread() { Tcl_FinalizeThread(); }

void Root::main_loop() {
  assert_ui_thread();
  Tk_MainLoop();
}

void Root::update() {
  assert_ui_thread();
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
}

void Root::configure(const std::string& path, const Words& options) {
  Words words{path, "configure"};
  words.insert(words.end(), options.begin(), options.end());
  eval(words);
}

std::string Root::cget(const std::string& path, std::string_view option) {
  return eval({path, "cget", option});
}

void Root::configure_changed(const std::string& path, const Words& options) {
  Words changed;
  for (std::size_t i = 0; i + 1 < options.size(); i += 2)
    if (cget(path, options[i].text()) != options[i + 1].text()) {
      changed.push_back(options[i]);
      changed.push_back(options[i + 1]);
    }
  if (!changed.empty()) configure(path, changed);
}

void Root::pack(const std::string& path, const Words& options) {
  Words words{"pack", path};
  words.insert(words.end(), options.begin(), options.end());
  eval(words);
}

bool Root::exists(const std::string& path) {
  return eval({"winfo", "exists", path}) == "1";
}

std::string Root::child(const std::string& parent) {
  // GCC 12 -O3 takes this concatenation for an overlapping copy (gcc_false_alarms.h).
  VARNOLL_RESTRICT_ALARM_OFF
  std::string name = "w" + std::to_string(++next_child_);
  VARNOLL_RESTRICT_ALARM_ON
  return parent == "." ? "." + name : parent + "." + name;
}

}  // namespace tk
