#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/utils/file_queue.h"
#include "base/utils/files.h"
#include "base/utils/json.h"
#include "core/layout/layout_shares.h"

namespace quill {

// The most the tiles' addresses may take in the session file, well under what its reader
// accepts: the rest of the file is a few hundred bytes a tile.
inline constexpr std::size_t kMaxSessionUrlBytes = 16 * 1024 * 1024;
static_assert(kMaxSessionUrlBytes <= kMaxReadableFileSize / 2);

// What a newer version wrote in an entry beside the keys this one reads: kept and written back as
// it came, up to this many bytes an entry (more is left out, and logged).
inline constexpr std::size_t kMaxUnreadSessionBytes = 4096;

struct SessionTile {
  std::string url = "about:blank";
  std::int64_t profileId = 1;
  // Names the file of the tile's back/forward list ("stateKey", written when set). A value
  // that is not a valid key reads as none: the key came later and must never make a session
  // unreadable.
  std::string stateKey;
  // Written only when not the default; a value out of range or of another kind reads as the
  // default (the key came later, so it must never make a session unreadable).
  double zoom = 1.0;
  Json unread = Json::object();

  static SessionTile fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const SessionTile&) const = default;
};

struct SessionWorkspace {
  std::string workspaceId = "0";
  std::string layout = "grid";
  std::vector<SessionTile> tiles;
  // Sizes the user gave the built-in layouts, by layout name ("tileShares", written only when
  // there are any; readers that do not know the key pass over it).
  LayoutSharesByName tileShares;
  // What the user gave it ("name", "color", "profileId", each written only when set; a value
  // of another kind reads as unset, as these keys came later).
  std::string name;
  std::string color;
  std::optional<std::int64_t> profileId;
  Json unread = Json::object();

  static SessionWorkspace fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const SessionWorkspace&) const = default;
};

// What was open: written shortly after every change and on quitting, read once at start.
struct SessionData {
  std::string activeWorkspaceId = "0";
  std::vector<SessionWorkspace> workspaces;
  bool barsVisible = true;
  Json unread = Json::object();

  // Throws std::invalid_argument for values of a kind the format does not allow.
  static SessionData fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const SessionData&) const = default;
};

// A tile keeps its entry's unread members as text while it is open (empty: none).
std::string unreadSessionText(const Json& unread);
Json unreadSessionMembers(const std::string& text);

// "#rrggbb", the one form of a workspace's colour.
bool isWorkspaceColor(const std::string& text);

// Moves the tiles past the maximum of each workspace into new workspaces after it, so that a
// lower maximum closes nothing that was saved.
void splitOversizedWorkspaces(SessionData& session, std::int64_t maxTiles);

std::string sessionPath();
// The session in a file's text (nothing: no file); nothing when it holds no usable session.
// `problem` learns why text that is there cannot be read as a session.
std::optional<SessionData> parseSessionText(const std::optional<std::string>& text,
                                            std::string* problem = nullptr);
// Nothing when the file is missing, blank or malformed, or holds no workspace. A file that
// cannot be read or parsed is kept beside, as session.json.unreadable.
Task<std::optional<SessionData>> loadSession(FileQueue& files);
// Leaves out tiles whose address is over kMaxStoredUrlLength, and the tiles with the longest
// addresses while they take more than kMaxSessionUrlBytes; answers how many went. A tile on a
// page of the browser's own is kept as a blank tile.
std::size_t keepStorableTiles(SessionData& session);
// Writes what keepStorableTiles() leaves, so that the file is always read back.
Task<void> saveSession(FileQueue& files, SessionData session);
Task<void> clearSession(FileQueue& files);

}  // namespace quill
