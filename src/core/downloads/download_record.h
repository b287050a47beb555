#pragma once

#include <cstdint>
#include <string>

namespace quill {

enum class DownloadState {
  // Waiting for the user's answer in the tile that started it.
  asking,
  inProgress,
  finished,
  failed,
  cancelled,
};

// One download of the list, as the screens show it and the downloads file keeps it.
struct DownloadRecord {
  std::string id;
  std::string url;
  std::int64_t profileId = 1;
  // The tile that started it ("" for a retry or one read from the file).
  std::string tileId;
  // The file's name in `directory`: the name it got once finished, the one it is meant to get
  // before.
  std::string fileName;
  std::string directory;
  // While in progress: the file being written.
  std::string partialPath;
  DownloadState state = DownloadState::inProgress;
  std::int64_t receivedBytes = 0;
  // -1 while the size is not known.
  std::int64_t totalBytes = -1;
  double bytesPerSecond = 0;
  // Why it failed.
  std::string message;
  // Milliseconds since the Unix epoch.
  std::int64_t startedAt = 0;
  std::int64_t endedAt = 0;
  // Its content runs when opened (see ProgramContent): the list offers its folder instead. Not
  // kept in the file; opening checks the content again.
  bool program = false;

  bool ended() const {
    return state == DownloadState::finished || state == DownloadState::failed ||
           state == DownloadState::cancelled;
  }
  std::string path() const { return directory + "/" + fileName; }
};

}  // namespace quill
