// The whole main window, built once per test process on the private Xvfb, and helpers to
// find its widgets by what they are bound to and to read their options back through Tk.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gcc_false_alarms.h"
#include "core/lang.h"
#include "core/tables.h"
#include "core/varnoll.h"
#include "support/program.h"
#include "support/xvfb.h"
#include "tk/tk.h"

namespace uitest {

inline tk::Root& root() {
  static tk::Root* r = [] {
    testsupport::ensure_display();
    std::string error;
    std::unique_ptr<tk::Root> made = tk::Root::create(&error);
    if (!made) {
      std::fprintf(stderr, "Tk did not start: %s\n", error.c_str());
      std::abort();
    }
    return made.release();  // lives as long as the process, like the program's
  }();
  return *r;
}

// Runs the event loop until `done` holds or a generous limit passes.
template <class Pred>
bool pump_until(Pred done, double seconds = 10) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    root().update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline void pump_for(double seconds) {
  pump_until([] { return false; }, seconds);
}

// The application object, never destroyed: its workers may still read it.
inline Varnoll*& app_ptr() {
  static Varnoll* a = nullptr;
  return a;
}

// Runs before the private X server is killed (registered after it): lets the workers that
// poll X end first, so that none of them meets a dead connection and exits the process.
inline void stop_workers() {
  if (Varnoll* a = app_ptr()) {
    a->hotkey_running = false;
    a->clicking = false;
    a->playing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

inline Varnoll& app() {
  static Varnoll* a = [] {
    Varnoll* made = new Varnoll(root());
    app_ptr() = made;
    std::atexit(stop_workers);
    pump_until([] { return root().eval({"winfo", "viewable", "."}) == "1"; });
    root().update();
    return made;
  }();
  return *a;
}

inline std::string eval(std::initializer_list<tk::Word> words) { return root().eval(words); }
inline std::string opt(const std::string& w, const char* name) { return root().cget(w, name); }

// One entry of `pack info`, e.g. pack_opt(w, "-padx") == "12 2".
inline std::string pack_opt(const std::string& w, const char* name) {
  return eval({"dict", "get", eval({"pack", "info", w}), name});
}

inline std::vector<std::string> words_of(const std::string& list) {
  std::vector<std::string> out;
  int n = std::stoi(eval({"llength", list}));
  for (int i = 0; i < n; ++i) out.push_back(eval({"lindex", list, i}));
  return out;
}

inline std::vector<std::string> children(const std::string& w) {
  return words_of(eval({"winfo", "children", w}));
}
inline std::vector<std::string> packed(const std::string& w) {
  return words_of(eval({"pack", "slaves", w}));
}
inline std::string parent(const std::string& w) { return eval({"winfo", "parent", w}); }
inline std::string tk_class(const std::string& w) { return eval({"winfo", "class", w}); }

// The first widget under `top`, depth first in creation order, whose `option` is `value`.
inline std::string find_widget(const std::string& top, const char* option, const std::string& value) {
  for (const std::string& c : children(top)) {
    std::string got;
    try {
      got = opt(c, option);
    } catch (const tk::Error&) {
    }
    if (got == value) return c;
    std::string below = find_widget(c, option, value);
    if (!below.empty()) return below;
  }
  return {};
}

// The widget registered with `key`, the `nth` one when the key is registered more than once.
inline std::string by_key(const std::string& key, int nth = 0) {
  for (const auto& [w, k] : app().widgets)
    if (k == key && nth-- == 0) return w;
  return {};
}

inline std::string text(std::string_view lang, std::string_view key) {
  const std::string_view* t = lang_text(lang, key);
  return t ? std::string(*t) : std::string("<missing " + std::string(key) + ">");
}

// Expected options of one widget, read back through Tk: (option, value) pairs.
using Options = std::vector<std::pair<const char*, std::string>>;

inline void expect_options(const std::string& w, const Options& options, const char* what) {
  ASSERT_FALSE(w.empty()) << what << ": widget not found";
  for (const auto& [name, value] : options) EXPECT_EQ(opt(w, name), value) << what << " " << name;
}

inline std::string S(std::string_view v) { return std::string(v); }

// One row of a card's table: a widget, its options and its pack options.
struct Expect {
  std::string widget;
  Options options;
  Options pack;
  std::string what;
};

inline void expect_pack(const std::string& w, const Options& options, const char* what);

inline void check(const std::vector<Expect>& table) {
  for (const Expect& e : table) {
    SCOPED_TRACE(e.what);
    expect_options(e.widget, e.options, e.what.c_str());
    expect_pack(e.widget, e.pack, e.what.c_str());
  }
}

inline void expect_pack(const std::string& w, const Options& options, const char* what) {
  ASSERT_FALSE(w.empty()) << what << ": widget not found";
  for (const auto& [name, value] : options)
    EXPECT_EQ(pack_opt(w, name), value) << what << " pack " << name;
}

// A font as Tk reports it back: "{Segoe UI} 11 bold". Plain text, so that tables of
// expected options can be built before Tcl is up.
inline std::string font(std::string_view family, int size, std::string_view style = {}) {
  std::string f(family);
  if (f.find(' ') != std::string::npos) f = "{" + f + "}";
  // GCC 12 -O3 takes these for overlapping copies (gcc_false_alarms.h).
  VARNOLL_RESTRICT_ALARM_OFF
  f += " " + std::to_string(size);
  if (!style.empty()) f += " " + std::string(style);
  VARNOLL_RESTRICT_ALARM_ON
  return f;
}

// The green and red button styles, as every such button must read back.
inline const Options GREEN_BUTTON = {{"-bg", S(GREEN)},    {"-fg", "#0b160b"},
                                     {"-font", font("Segoe UI", 12, "bold")},
                                     {"-bd", "0"},         {"-width", "12"},
                                     {"-cursor", "hand2"}, {"-activebackground", S(GL)}};
inline const Options RED_BUTTON = {{"-bg", "#b85c5c"},   {"-fg", "#160b0b"},
                                   {"-font", font("Segoe UI", 12, "bold")},
                                   {"-bd", "0"},         {"-width", "12"},
                                   {"-cursor", "hand2"}, {"-activebackground", "#d47a7a"}};

inline int winfo(const char* what, const std::string& w) {
  return std::stoi(eval({"winfo", what, w}));
}

// Real pointer input through the X server (XTest, driven by xdotool). No --sync: it waits
// for a motion that never comes when the pointer is already there.
inline void pointer_to(int x, int y) {
  testsupport::run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

inline void click_at(int x, int y, int button = 1) {
  testsupport::run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   " click " + std::to_string(button));
  pump_for(0.2);
}

// A click of the first button at the centre of `w`.
inline void click(const std::string& w) {
  click_at(winfo("rootx", w) + winfo("width", w) / 2, winfo("rooty", w) + winfo("height", w) / 2);
}

}  // namespace uitest
