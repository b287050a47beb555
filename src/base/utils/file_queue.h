#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/completion.h"
#include "base/async/task.h"

namespace quill {

// Runs blocking file work away from the loop and reports back on it. The program uses a
// worker thread; tests run the work at once and report on a later loop turn.
using BackgroundRunner =
    std::function<void(std::function<void()> work, std::function<void(std::exception_ptr)> done)>;

// GLib's thread pool; completion on the thread-default main context.
BackgroundRunner threadPoolRunner();

// Writes a file's whole content on the worker; the program's replaces it atomically.
using FileWriter = std::function<void(const std::string& path, const std::string& contents)>;

struct MovedAside {
  enum class Outcome { moved, replacedEarlierCopy, notARegularFile, missing };
  Outcome outcome = Outcome::missing;
  std::string copy;  // where it is now, when it was moved
};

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
  // After the operations queued before, renames the regular file the path names (through its
  // links) to that name plus `suffix`, replacing an earlier copy. Anything else (a link to a
  // device, a FIFO) is left alone. Throws std::system_error when it cannot; the file is then
  // kept from being written over: each later write of the path tries the move again first, and
  // fails while the move does.
  Task<MovedAside> moveAside(std::string path, std::string suffix);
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
    // What a write writes, or the suffix a move gives the name.
    std::string contents;
    // A write that must first move the unreadable file aside, with this suffix.
    std::string moveAsideFirst;
    MovedAside moved;
    std::optional<std::string> readResult;
    std::function<void(std::optional<std::string>)> process;
    std::function<std::string()> produce;
    std::vector<Completion<Done>> waiters;
  };
  std::shared_ptr<Operation> enqueue(const std::string& path, Operation::Kind kind);
  // The operation's outcome, once it is queued on the path and the queue moves on.
  Completion<Done> startWaiting(const std::string& path, Operation& operation);
  Completion<Done> queueWrite(const std::string& path, std::string contents,
                              std::function<std::string()> produce);
  struct PathQueue {
    bool busy = false;
    std::deque<std::shared_ptr<Operation>> pending;
  };

  void startNext(const std::string& path);
  void resolveIdleWaiters();
  void noteWhetherToOverwrite(const std::string& path, const Operation& operation, bool failed);

  BackgroundRunner runner_;
  FileWriter writer_;
  std::map<std::string, PathQueue> queues_;
  // Paths whose unreadable file could not be moved aside, with the suffix it was to get.
  std::map<std::string, std::string> notToOverwrite_;
  std::vector<Completion<Done>> idleWaiters_;
  // Work finishing after the queue is gone must not touch it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
