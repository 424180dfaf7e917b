// Logs every configure that reaches one widget, through an execution trace on its command:
// the widget itself goes on working as before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tk/tk.h"

namespace testsupport {

class ConfigureSpy {
 public:
  ConfigureSpy(tk::Root& root, std::string path)
      : root_(root), path_(std::move(path)), log_(std::make_shared<std::vector<std::string>>()) {
    static int made = 0;
    command_ = "configure_spy" + std::to_string(++made);
    root_.command(command_, [log = log_, prefix = path_ + " configure"](
                                const std::vector<std::string>& args) {
      if (!args.empty() && args[0].rfind(prefix, 0) == 0) log->push_back(args[0]);
    });
    root_.eval({"trace", "add", "execution", path_, "enter", command_});
  }
  ~ConfigureSpy() {
    try {
      root_.eval({"trace", "remove", "execution", path_, "enter", command_});
    } catch (...) {
    }
  }
  ConfigureSpy(const ConfigureSpy&) = delete;
  ConfigureSpy& operator=(const ConfigureSpy&) = delete;

  // The configure calls so far, each as the text of its command.
  std::vector<std::string> calls() const { return *log_; }
  void clear() { log_->clear(); }

 private:
  tk::Root& root_;
  std::string path_;
  std::string command_;
  std::shared_ptr<std::vector<std::string>> log_;
};

}  // namespace testsupport
