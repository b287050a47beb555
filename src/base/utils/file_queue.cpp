/*
 * Runs file operations on a background runner, one at a time for each path, while different paths
 * may overlap. A public call queues an operation, registers a waiter and starts the path's next
 * operation if none is running. The worker touches only the shared operation and copies of the
 * path and writer; the queue's own maps are changed in the calls and the completion callback. That
 * callback frees the path, records whether its file must be kept, wakes the waiters and then
 * starts the next operation.
 */
#include "base/utils/file_queue.h"

#include <gio/gio.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/async/guarded_callback.h"
#include "base/utils/debug_log.h"
#include "base/utils/files.h"

namespace quill {
namespace {

// Carries one job to the worker and back; an exception from `work` travels in `failure` to `done`.
struct BackgroundJob {
  std::function<void()> work;
  std::function<void(std::exception_ptr)> done;
  std::exception_ptr failure;
};

void removeFile(const std::string& path) {
  // A file that is already gone counts as deleted.
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    throw std::system_error(errno, std::generic_category(), "cannot delete " + path);
}

MovedAside moveRegularFileAside(const std::string& path, const std::string& suffix) {
  // A link stays where the user put it; what it points to is what could not be read.
  const std::string target = resolveSymlinks(path);
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    // ENOTDIR means a parent in the path is not a directory, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return {MovedAside::Outcome::missing, ""};
    throw std::system_error(errno, std::generic_category(), "cannot look at " + target);
  }
  if (!S_ISREG(info.st_mode)) return {MovedAside::Outcome::notARegularFile, ""};
  const std::string copy = target + suffix;
  // Checked before the rename, because afterwards the copy exists in both cases.
  const bool replacing = ::lstat(copy.c_str(), &info) == 0;
  if (std::rename(target.c_str(), copy.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(),
                            "cannot rename " + target + " to " + copy);
  return {replacing ? MovedAside::Outcome::replacedEarlierCopy : MovedAside::Outcome::moved, copy};
}

}  // namespace

BackgroundRunner threadPoolRunner() {
  return [](std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    // The task owns the job from g_task_set_task_data on and deletes it when the task itself is
    // freed, after `done` has run.
    auto* job = new BackgroundJob{std::move(work), std::move(done), nullptr};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
          auto* finished = static_cast<BackgroundJob*>(g_task_get_task_data(G_TASK(result)));
          guardCallback("Finishing file work", [finished] { finished->done(finished->failure); });
        },
        nullptr);
    g_task_set_task_data(task, job,
                         [](gpointer data) { delete static_cast<BackgroundJob*>(data); });
    g_task_run_in_thread(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
      auto* current = static_cast<BackgroundJob*>(data);
      // An exception must not unwind through GLib's C frames, so it is stored and handed over with
      // the result.
      try {
        current->work();
      } catch (...) {
        current->failure = std::current_exception();
      }
      g_task_return_boolean(running, TRUE);
    });
    // The running task holds its own reference, so the one from g_task_new can be dropped here.
    g_object_unref(task);
  };
}

FileQueue::FileQueue(BackgroundRunner runner, FileWriter writer)
    : runner_(std::move(runner)),
      writer_(writer ? std::move(writer) : FileWriter(writeFileAtomically)) {}

bool FileQueue::idle() const {
  for (const auto& [path, queue] : queues_) {
    if (queue.busy || !queue.pending.empty()) return false;
  }
  return true;
}

Task<void> FileQueue::whenIdle() {
  if (idle()) co_return;
  Completion<Done> finished;
  idleWaiters_.push_back(finished);
  co_await finished;
}

void FileQueue::resolveIdleWaiters() {
  if (idleWaiters_.empty() || !idle()) return;
  // The list is emptied before anyone is woken, so a waiter that calls whenIdle() again joins a
  // fresh list and not the one being walked.
  for (auto& waiter : std::exchange(idleWaiters_, {})) waiter.resolve(Done{});
}

// Only queues the operation. The caller fills in its remaining fields before startWaiting(), which
// may hand it to the worker at once.
std::shared_ptr<FileQueue::Operation> FileQueue::enqueue(const std::string& path,
                                                         Operation::Kind kind) {
  auto operation = std::make_shared<Operation>();
  operation->kind = kind;
  queues_[path].pending.push_back(operation);
  return operation;
}

Task<void> FileQueue::write(std::string path, std::string contents) {
  Completion<Done> finished = queueWrite(path, std::move(contents), nullptr);
  co_await finished;
}

Task<void> FileQueue::writeProduced(std::string path, std::function<std::string()> produce) {
  Completion<Done> finished = queueWrite(path, {}, std::move(produce));
  co_await finished;
}

Completion<Done> FileQueue::queueWrite(const std::string& path, std::string contents,
                                       std::function<std::string()> produce) {
  PathQueue& queue = queues_[path];
  std::shared_ptr<Operation> operation;
  // Only the last queued operation may be replaced. With write A running and B queued, a new write
  // C takes B's place and both callers wait for C. With B and then a read queued, C goes behind
  // the read, which must still see B.
  if (!queue.pending.empty() && queue.pending.back()->kind == Operation::Kind::write) {
    // Not started yet: the newer content replaces it, and both callers learn of its outcome.
    operation = queue.pending.back();
  } else {
    operation = enqueue(path, Operation::Kind::write);
  }
  // Both fields are set each time: a `produce` left from the replaced write would otherwise
  // overwrite the new contents on the worker.
  operation->contents = std::move(contents);
  operation->produce = std::move(produce);
  return startWaiting(path, *operation);
}

Completion<Done> FileQueue::startWaiting(const std::string& path, Operation& operation) {
  Completion<Done> finished;
  // The waiter is registered before the operation can start, so its outcome cannot be missed.
  operation.waiters.push_back(finished);
  startNext(path);
  return finished;
}

Task<void> FileQueue::remove(std::string path) {
  PathQueue& queue = queues_[path];
  // Queued writes would recreate the file after the delete: they end without writing.
  std::erase_if(queue.pending, [](const std::shared_ptr<Operation>& operation) {
    // Queued reads and moves keep their place and run before the delete.
    if (operation->kind != Operation::Kind::write) return false;
    for (auto& waiter : operation->waiters) waiter.resolve(Done{});
    return true;
  });
  auto operation = enqueue(path, Operation::Kind::remove);
  co_await startWaiting(path, *operation);
}

Task<MovedAside> FileQueue::moveAside(std::string path, std::string suffix) {
  auto operation = enqueue(path, Operation::Kind::move);
  operation->contents = std::move(suffix);
  co_await startWaiting(path, *operation);
  // The coroutine's own pointer keeps the operation, and so its result, alive after it has left
  // the queue.
  co_return operation->moved;
}

Task<std::optional<std::string>> FileQueue::read(std::string path) {
  auto operation = enqueue(path, Operation::Kind::read);
  co_await startWaiting(path, *operation);
  co_return std::move(operation->readResult);
}

Task<void> FileQueue::readThen(std::string path,
                               std::function<void(std::optional<std::string>)> process) {
  auto operation = enqueue(path, Operation::Kind::read);
  operation->process = std::move(process);
  co_await startWaiting(path, *operation);
}

// Updates the record of files that must not be written over. A delete, or a move or write that
// moved the file first and succeeded, clears the path; a failed move adds it. A failed write
// changes nothing, so the next write tries the move again.
void FileQueue::noteWhetherToOverwrite(const std::string& path, const Operation& operation,
                                       bool failed) {
  const bool moveTried =
      operation.kind == Operation::Kind::move || !operation.moveAsideFirst.empty();
  if (operation.kind == Operation::Kind::remove || (moveTried && !failed)) {
    const bool movedNow = !operation.moveAsideFirst.empty() && !operation.moved.copy.empty();
    if (movedNow) debugLog(path + " that could not be read is kept as " + operation.moved.copy);
    notToOverwrite_.erase(path);
  } else if (operation.kind == Operation::Kind::move && failed) {
    // For a move, `contents` holds the suffix: when moving "a" aside with ".bad" fails, "a" maps
    // to ".bad" and the next write of "a" first tries that same move.
    notToOverwrite_[path] = operation.contents;
  }
}

// Starts the oldest queued operation of the path unless one is running, so it can be called at any
// time.
void FileQueue::startNext(const std::string& path) {
  PathQueue& queue = queues_[path];
  if (queue.busy || queue.pending.empty()) return;
  std::shared_ptr<Operation> operation = queue.pending.front();
  queue.pending.pop_front();
  queue.busy = true;
  if (operation->kind == Operation::Kind::write) {
    // Looked up at the start and not when the write is queued, because a move ahead of it in the
    // queue may have failed since.
    auto kept = notToOverwrite_.find(path);
    if (kept != notToOverwrite_.end()) operation->moveAsideFirst = kept->second;
  }
  // Captures copies and the shared operation but not `this`, so the work can outlive the queue.
  auto work = [path, operation, writer = writer_] {
    switch (operation->kind) {
      case Operation::Kind::remove:
        removeFile(path);
        break;
      case Operation::Kind::move:
        operation->moved = moveRegularFileAside(path, operation->contents);
        break;
      case Operation::Kind::read:
        operation->readResult = readFileIfExists(path);
        if (operation->process) operation->process(std::exchange(operation->readResult, {}));
        break;
      case Operation::Kind::write:
        // If this move throws, the writer is not reached and the unreadable file stays as it was.
        if (!operation->moveAsideFirst.empty())
          operation->moved = moveRegularFileAside(path, operation->moveAsideFirst);
        if (operation->produce) operation->contents = operation->produce();
        createPrivateDirectories(parentDirectory(path));
        writer(path, operation->contents);
        break;
    }
  };
  runner_(std::move(work),
          [this, alive = std::weak_ptr<bool>(alive_), path, operation](std::exception_ptr failure) {
            if (alive.expired()) return;
            // The path is freed and the record updated before the waiters hear of it, so an
            // operation that a woken caller queues sees the current state.
            queues_[path].busy = false;
            noteWhetherToOverwrite(path, *operation, failure != nullptr);
            for (auto& waiter : operation->waiters) {
              if (failure) {
                waiter.fail(failure);
              } else {
                waiter.resolve(Done{});
              }
            }
            // Waking a waiter may have destroyed this queue, so its members are used only after a
            // second check.
            if (alive.expired()) return;
            startNext(path);
            // Comes after startNext(), which marks the path busy again if more work is queued.
            resolveIdleWaiters();
          });
}

}  // namespace quill
