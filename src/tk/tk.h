// A small typed binding to Tcl/Tk 8.6.
//
// There is one interpreter with Tk, created on the thread that becomes the UI thread; only
// that thread may call into Tk (checked by assertions in debug builds). Commands are always
// handed to Tcl as lists of words, never as pasted text, so no typed text or file name can
// change what a command does. The one exception to "UI thread only" is Root::post.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

namespace tk {

// A Tcl error, with the interpreter's message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One word of a Tcl command: text, or a number written in decimal.
class Word {
 public:
  Word(const char* s) : text_(s) {}
  Word(std::string s) : text_(std::move(s)) {}
  Word(std::string_view s) : text_(s) {}
  Word(int n) : text_(std::to_string(n)) {}
  Word(long n) : text_(std::to_string(n)) {}
  Word(long long n) : text_(std::to_string(n)) {}
  Word(double n);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

using Words = std::vector<Word>;

// A Tcl list of the given elements, as text: for option values that are lists, such as
// fonts ({Segoe UI} 11 bold) or padding pairs. Quoting is Tcl's own.
std::string list(std::initializer_list<Word> elements);

// A font as Tk takes it: (family, size) or (family, size, style).
std::string font(std::string_view family, int size, std::string_view style = {});

class Root {
 public:
  // Creates the interpreter and Tk's main window "." on the calling thread. Returns null
  // when that fails (no display, for one); `error` then receives Tcl's message. Script
  // libraries in lib/ of `program_dir` (UTF-8; by default the executable's folder) come
  // first.
  static std::unique_ptr<Root> create(std::string* error = nullptr,
                                      const std::string& program_dir = {});
  ~Root();
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;

  // Runs one command. Throws tk::Error when Tcl reports an error.
  std::string eval(const Words& words);
  std::string eval(std::initializer_list<Word> words) { return eval(Words(words)); }

  // Registers a Tcl command that calls `fn` with the command's arguments (without its
  // name). Exceptions thrown by `fn` end that call only; Tcl sees an error.
  using Handler = std::function<void(const std::vector<std::string>& args)>;
  void command(const std::string& name, Handler fn);
  void command(const std::string& name, std::function<void()> fn);

  // A one-shot timer on the UI thread. It is dropped once the root window is gone.
  void after(int ms, std::function<void()> fn);

  // Hands `fn` to the UI thread from any thread. Posted calls run there one at a time in
  // posting order, and are dropped without effect once the root window is gone. A thread
  // that posts holds a WorkerThread (below) for its life.
  void post(std::function<void()> fn);

  // Runs `fn` on the UI thread once the window has handled every input event that the
  // system had delivered to it before this call: their bindings and commands have run.
  // Input sent by another thread counts when that thread has made sure that it reached
  // the display first (on X11 a round trip on its own connection, such as GetCursorPos).
  void after_input_handled(std::function<void()> fn);

  // Runs `fn` on the UI thread, from the event loop, when the process is asked to end by
  // SIGTERM, SIGINT or SIGHUP, each time while the root window exists; an exception from it
  // is dropped. Once per process. Nothing on Windows, which sends none of these.
  void on_end_signal(std::function<void()> fn);

  // Processes events until the root window has been destroyed.
  void main_loop();
  // Processes pending events without waiting (for tests and for settling the layout).
  void update();

  // Widget helpers: `configure(path, {"-text", t})` and friends, for readable builders.
  void configure(const std::string& path, const Words& options);
  std::string cget(const std::string& path, std::string_view option);
  // `configure` of only those options whose value differs from the widget's current one,
  // and no call at all when none does. A widget redraws after every configure, also one
  // that sets what it already has; skipping that changes nothing anyone can see.
  void configure_changed(const std::string& path, const Words& options);
  void pack(const std::string& path, const Words& options = {});
  bool exists(const std::string& path);
  // A fresh child path name under `parent` (".c3", ".body.c4").
  std::string child(const std::string& parent);

  // Whether the root window "." still exists.
  bool alive() const { return alive_.load(); }
  bool on_ui_thread() const;
  Tcl_Interp* interp() const { return interp_; }

 private:
  explicit Root(Tcl_Interp* interp);
  void assert_ui_thread() const;
  friend struct RootAccess;

  Tcl_Interp* interp_;
  const void* ui_thread_;  // Tcl_ThreadId of the creating thread
  std::atomic<bool> alive_{true};
  unsigned long next_child_ = 0;
  // Handlers live as long as the Root; commands and timers refer to them by address.
  std::vector<std::unique_ptr<Handler>> handlers_;
};

// Held by a thread other than the UI thread that calls into Tcl (Root::post does), for the
// life of that thread: Tcl keeps a memory cache for each such thread, which only the thread
// itself can give back, when this is destroyed. Never made on the UI thread.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
};

// A Tcl global variable holding text. `on_write` runs inside every write, also when the
// value does not change, whoever writes it (C++ or a widget).
class StringVar {
 public:
  StringVar(Root& root, std::string name, std::string_view initial);
  ~StringVar();
  StringVar(const StringVar&) = delete;
  StringVar& operator=(const StringVar&) = delete;

  std::string get() const;
  void set(std::string_view value);
  void on_write(std::function<void()> fn);
  const std::string& name() const { return name_; }

 protected:
  Root& root_;

 private:
  static char* traced(void* self, Tcl_Interp*, const char*, const char*, int flags);
  void notify();
  std::string name_;
  std::vector<std::function<void()>> notify_;
  bool traced_ = false;
  int notifying_ = 0;  // depth of this variable's notifications now running
};

// A Tcl global variable holding a boolean, read the way Tk reads one ("1", "yes", "on",
// "true", unique prefixes...). A value that is no boolean reads as false.
class BoolVar : public StringVar {
 public:
  BoolVar(Root& root, std::string name, bool initial);
  bool get() const;
  void set(bool value);
};

}  // namespace tk
