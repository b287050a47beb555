#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completion.h"
#include "core/async/task.h"

namespace quill {

// Runs blocking file work away from the loop and reports back on it. The program uses a
// worker thread; tests run the work at once and report on a later loop turn.
using BackgroundRunner =
    std::function<void(std::function<void()> work, std::function<void(std::exception_ptr)> done)>;

// GLib's thread pool; completion on the thread-default main context.
BackgroundRunner threadPoolRunner();

// Writes a file's whole content on the worker; the program's replaces it atomically.
using FileWriter = std::function<void(const std::string& path, const std::string& contents)>;

// One queue of operations per file: a write starts after the previous operation on the file has
// ended, a newer queued write replaces an older queued one, and a delete waits for the write in
// flight and drops the writes queued behind it, so a late write can never bring a deleted file
// back.
class FileQueue {
 public:
  explicit FileQueue(BackgroundRunner runner, FileWriter writer = nullptr);

  // Completes when this content (or a newer one that replaced it) is on disk, or when a delete
  // dropped it. Throws what the write threw. Missing directories are created, owner-only.
  Task<void> write(std::string path, std::string contents);
  // As write(), with the content made on the worker by `produce`, for formatting that would
  // stall the loop. `produce` must touch nothing the loop changes.
  Task<void> writeProduced(std::string path, std::function<std::string()> produce);
  // Completes when the file is gone (also when it never existed).
  Task<void> remove(std::string path);
  // Renames the file to `destination` (replacing what is there) after the operations queued
  // before; true when it replaced a file. Throws std::system_error when it cannot.
  Task<bool> moveAside(std::string path, std::string destination);
  // The file's content, or nothing when it does not exist; read after the operations queued
  // before it. Throws std::system_error when it exists but cannot be read.
  Task<std::optional<std::string>> read(std::string path);
  // Reads as read() does, then hands the content to `process` on the worker, for parsing that
  // would stall the loop. `process` must touch nothing the loop uses until this completes; what
  // it throws is thrown here.
  Task<void> readThen(std::string path,
                      std::function<void(std::optional<std::string> contents)> process);
  bool idle() const;
  // Completes when no file has an operation running or queued, so that quitting does not
  // abandon a write already handed to the worker.
  Task<void> whenIdle();

 private:
  struct Operation {
    enum class Kind { write, remove, read, move };
    Kind kind = Kind::write;
    // What a write writes, or where a move moves to.
    std::string contents;
    bool replaced = false;
    std::optional<std::string> readResult;
    std::function<void(std::optional<std::string>)> process;
    std::function<std::string()> produce;
    std::vector<Completion<Done>> waiters;
  };
  std::shared_ptr<Operation> enqueue(const std::string& path, Operation::Kind kind);
  Completion<Done> queueWrite(const std::string& path, std::string contents,
                              std::function<std::string()> produce);
  struct PathQueue {
    bool busy = false;
    std::deque<std::shared_ptr<Operation>> pending;
  };

  void startNext(const std::string& path);
  void resolveIdleWaiters();

  BackgroundRunner runner_;
  FileWriter writer_;
  std::map<std::string, PathQueue> queues_;
  std::vector<Completion<Done>> idleWaiters_;
  // Work finishing after the queue is gone must not touch it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
