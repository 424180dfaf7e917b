/*
 * Talks to another Tk application over Tk's send, from an interpreter with a hidden window. A
 * successful attach has to come before send, because it leaves the application's name in app_.
 */
#include "support/program_tk.h"

#include <stdexcept>

namespace testsupport {

ProgramTk::ProgramTk() : root_(tk::Root::create()) {
  if (!root_) throw std::runtime_error("no Tk in the test");
  root_->eval({"wm", "withdraw", "."});
}

bool ProgramTk::attach(const std::function<bool()>& is_it) {
  const std::string own = root_->eval({"tk", "appname"});
  const std::string names = root_->eval({"winfo", "interps"});
  for (int i = 0, n = length(names); i < n; ++i) {
    // Set before is_it runs, so that the callback's own send calls reach this candidate.
    app_ = item(names, i);
    if (app_ == own) continue;
    try {
      if (is_it()) return true;
    } catch (const tk::Error&) {
      // a name left behind
    }
  }
  return false;
}

std::string ProgramTk::send(const std::string& script) {
  return root_->eval({"send", app_, script});
}

int ProgramTk::length(const std::string& list) {
  return std::stoi(root_->eval({"llength", list}));
}

std::string ProgramTk::item(const std::string& list, int i) {
  return root_->eval({"lindex", list, i});
}

}  // namespace testsupport
