#pragma once

namespace quill {

// Whether this program is the desktop's browser for web links, and making it so.
class DefaultBrowser {
 public:
  enum class Status {
    // The desktop knows no entry for this program (it runs from its build folder).
    notInstalled,
    notDefault,
    isDefault,
  };

  virtual ~DefaultBrowser() = default;
  virtual Status status() const = 0;
  // Throws std::runtime_error with the desktop's reason when it cannot.
  virtual void makeDefault() = 0;
};

}  // namespace quill
