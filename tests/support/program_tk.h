// The built program's Tcl interpreter, reached through Tk's send from a Tk of the test's own:
// what its window shows, and its commands run as its buttons run them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tk/tk.h"

namespace testsupport {

class ProgramTk {
 public:
  // Starts the test's own Tk, its window withdrawn. Throws when Tk cannot start.
  ProgramTk();

  // Picks the first of the display's other Tk applications for which `is_it` holds (it may
  // send to the one picked; a tk::Error counts as no); false when none does.
  bool attach(const std::function<bool()>& is_it);

  // Runs `script` in the program and gives its result; throws tk::Error when it fails there.
  std::string send(const std::string& script);

  // The test's own interpreter, for taking lists apart.
  tk::Root& local() { return *root_; }
  int length(const std::string& list);
  std::string item(const std::string& list, int i);

 private:
  std::unique_ptr<tk::Root> root_;
  std::string app_;
};

}  // namespace testsupport
