/*
 * Converts the open workspaces and tiles to and from JSON and moves that text through the file
 * queue. Loading reads the text, parses it to an object and builds SessionData from the top down;
 * saving first drops tiles that would make the file too large, then formats the tree. Each level
 * carries members it does not know in `unread` and merges them back when written. Some values of
 * the wrong kind throw std::invalid_argument, which parseSessionText() turns into a problem, and
 * loadSession() then has the file kept aside.
 */
#include "core/config/session_store.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <system_error>

#include "base/utils/debug_log.h"
#include "base/utils/files.h"
#include "base/utils/json_text.h"
#include "base/utils/url_utils.h"
#include "core/config/settings_loader.h"
#include "core/config/stored_url_limit.h"
#include "core/config/tile_state_store.h"
#include "core/config/unreadable_file.h"
#include "core/page/zoom_levels.h"

namespace quill {
namespace {

// A member in its text form, or the fallback when missing or null.
std::string textOr(const Json& object, const char* key, const char* fallback) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? fallback : jsonTextForm(*it);
}

// A missing or non-array member gives an empty list, and elements that are not objects are passed
// over. An exception from Record::fromJson() is not caught here, so one bad entry ends the reading
// of the whole session.
template <typename Record>
std::vector<Record> objectsOf(const Json& object, const char* key) {
  std::vector<Record> records;
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return records;
  for (const Json& element : *it) {
    if (element.is_object()) records.push_back(Record::fromJson(element));
  }
  return records;
}

constexpr std::size_t kMaxWorkspaceNameBytes = 200;
constexpr std::size_t kMaxWorkspaceColorBytes = 7;

// A string member, or empty when missing, of another kind or longer than `limit`.
std::string boundedTextOr(const Json& object, const char* key, std::size_t limit) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  std::string text = it->get<std::string>();
  // Too long a text is dropped rather than cut, which could split a UTF-8 character.
  return text.size() > limit ? std::string() : text;
}

// The members beside `known`, none when they take more than kMaxUnreadSessionBytes.
Json unreadMembersOf(const Json& object, std::initializer_list<std::string_view> known,
                     const char* entry) {
  Json unread = Json::object();
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) unread[key] = value;
  }
  // The limit applies to the members together, measured as compact JSON: past it none are kept,
  // not even the small ones.
  if (!unread.empty() && unread.dump().size() > kMaxUnreadSessionBytes) {
    debugLog(std::string("[Session] Left out what a newer version wrote in ") + entry +
             ": it takes more than " + std::to_string(kMaxUnreadSessionBytes) + " bytes");
    return Json::object();
  }
  return unread;
}

}  // namespace

std::string unreadSessionText(const Json& unread) {
  return unread.empty() ? std::string() : unread.dump();
}

// Text that does not parse, or parses to something other than an object, gives an empty object, so
// the result can be merged into an entry as it is.
Json unreadSessionMembers(const std::string& text) {
  if (text.empty()) return Json::object();
  try {
    Json members = parseJsonText(text);
    if (members.is_object()) return members;
  } catch (const JsonSyntaxError& error) {
    debugLog(std::string("[Session] A tile's kept members do not read back: ") + error.what());
  }
  return Json::object();
}

bool isWorkspaceColor(const std::string& text) {
  return text.size() == 7 && text[0] == '#' &&
         std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

void splitOversizedWorkspaces(SessionData& session, std::int64_t maxTiles) {
  // With a limit of 0 each split would move every tile into a new workspace that needs splitting
  // again, and the loop would not end.
  if (maxTiles < 1) return;
  const auto limit = static_cast<std::size_t>(maxTiles);
  // The size is read anew each round because a split inserts the overflow at i + 1, where the next
  // round may split it again: 10 tiles with a maximum of 4 become 4, 4 and 2.
  for (std::size_t i = 0; i < session.workspaces.size(); ++i) {
    std::vector<SessionTile>& tiles = session.workspaces[i].tiles;
    if (tiles.size() <= limit) continue;
    // The new workspace takes over the layout and profile, but not the name, colour or tile
    // shares.
    SessionWorkspace overflow;
    overflow.layout = session.workspaces[i].layout;
    overflow.profileId = session.workspaces[i].profileId;
    // Replaces the default id "0", which a saved workspace may already have.
    overflow.workspaceId.clear();
    overflow.tiles.assign(tiles.begin() + static_cast<std::ptrdiff_t>(limit), tiles.end());
    tiles.resize(limit);
    // Must come last: inserting can move the workspaces in memory, after which `tiles` no longer
    // refers to anything valid.
    session.workspaces.insert(session.workspaces.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                              std::move(overflow));
  }
}

SessionTile SessionTile::fromJson(const Json& object) {
  SessionTile tile;
  tile.url = textOr(object, "url", "about:blank");
  // Earlier versions saved the cancelled-login page under an address of its own.
  if (isInternalAddress(tile.url)) tile.url = "about:blank";
  auto profile = object.find("profileId");
  if (profile != object.end() && !profile->is_null()) {
    // Unlike a bad state key or zoom, which leave the default, a profile of the wrong kind makes
    // the whole session unreadable.
    if (!profile->is_number()) throw std::invalid_argument("profileId is not a number");
    tile.profileId = saturatedInteger(*profile);
  }
  auto stateKey = object.find("stateKey");
  if (stateKey != object.end() && stateKey->is_string() &&
      isValidStateKey(stateKey->get<std::string>()))
    tile.stateKey = stateKey->get<std::string>();
  auto zoom = object.find("zoom");
  if (zoom != object.end() && zoom->is_number())
    tile.zoom = ZoomLevels::clamped(zoom->get<double>());
  tile.unread = unreadMembersOf(object, {"url", "profileId", "stateKey", "zoom"}, "a tile");
  return tile;
}

Json SessionTile::toJson() const {
  Json object{{"url", url}, {"profileId", profileId}};
  if (!stateKey.empty()) object["stateKey"] = stateKey;
  if (!ZoomLevels::isDefault(zoom)) object["zoom"] = zoom;
  // update() overwrites equal keys. Members collected by fromJson() exclude the known ones, so
  // they cannot replace the values set above; a new key must therefore be added to the list in
  // fromJson() too.
  object.update(unread);
  return object;
}

SessionWorkspace SessionWorkspace::fromJson(const Json& object) {
  SessionWorkspace workspace;
  workspace.workspaceId = textOr(object, "workspaceId", "0");
  workspace.layout = textOr(object, "layout", "grid");
  workspace.tiles = objectsOf<SessionTile>(object, "tiles");
  if (auto shares = object.find("tileShares"); shares != object.end())
    workspace.tileShares = layoutSharesFromJson(*shares);
  workspace.name = boundedTextOr(object, "name", kMaxWorkspaceNameBytes);
  workspace.color = boundedTextOr(object, "color", kMaxWorkspaceColorBytes);
  // The byte limit alone would let a text such as "red" through.
  if (!isWorkspaceColor(workspace.color)) workspace.color.clear();
  auto profile = object.find("profileId");
  // Only JSON integers count: 2.5 or "2" leaves the profile unset and, unlike in a tile, does not
  // throw.
  if (profile != object.end() && profile->is_number_integer())
    workspace.profileId = saturatedInteger(*profile);
  workspace.unread = unreadMembersOf(
      object, {"workspaceId", "layout", "tiles", "tileShares", "name", "color", "profileId"},
      "a workspace");
  return workspace;
}

Json SessionWorkspace::toJson() const {
  Json tileList = Json::array();
  for (const SessionTile& tile : tiles) tileList.push_back(tile.toJson());
  Json object{{"workspaceId", workspaceId}, {"layout", layout}, {"tiles", std::move(tileList)}};
  if (Json shares = layoutSharesToJson(tileShares); !shares.empty())
    object["tileShares"] = std::move(shares);
  if (!name.empty()) object["name"] = name;
  if (!color.empty()) object["color"] = color;
  if (profileId) object["profileId"] = *profileId;
  object.update(unread);
  return object;
}

SessionData SessionData::fromJson(const Json& object) {
  SessionData session;
  session.workspaces = objectsOf<SessionWorkspace>(object, "workspaces");
  session.activeWorkspaceId = textOr(object, "activeWorkspaceId", "0");
  auto bars = object.find("barsVisible");
  if (bars != object.end() && !bars->is_null()) {
    if (!bars->is_boolean()) throw std::invalid_argument("barsVisible is not a boolean");
    session.barsVisible = bars->get<bool>();
  }
  session.unread =
      unreadMembersOf(object, {"activeWorkspaceId", "workspaces", "barsVisible"}, "the session");
  return session;
}

Json SessionData::toJson() const {
  Json list = Json::array();
  for (const SessionWorkspace& workspace : workspaces) list.push_back(workspace.toJson());
  Json object = Json::object();
  object["activeWorkspaceId"] = activeWorkspaceId;
  object["workspaces"] = std::move(list);
  object["barsVisible"] = barsVisible;
  object.update(unread);
  return object;
}

std::string sessionPath() {
  return settingsDirectory() + "/session.json";
}

Task<std::optional<SessionData>> loadSession(FileQueue& files) {
  const std::string path = sessionPath();
  std::optional<std::string> text;
  // Carries the failure out of the handler, since co_await is not allowed inside a catch block.
  std::string problem;
  try {
    text = co_await files.read(path);
  } catch (const std::system_error& error) {
    problem = error.what();
  }
  std::optional<SessionData> session;
  if (problem.empty()) session = parseSessionText(text, &problem);
  if (!problem.empty()) co_await keepUnreadableFile(files, "[Session]", path, problem);
  co_return session;
}

std::optional<SessionData> parseSessionText(const std::optional<std::string>& text,
                                            std::string* problem) {
  const JsonFileContent content = parseJsonObjectText(text);
  if (content.status != JsonFileContent::Status::object) {
    if (problem) *problem = jsonObjectProblem(content);
    return std::nullopt;
  }
  try {
    SessionData session = SessionData::fromJson(content.object);
    // Readable but empty: `problem` stays untouched, so loadSession() does not set the file aside.
    if (session.workspaces.empty()) return std::nullopt;
    return session;
  } catch (const std::invalid_argument& error) {
    if (problem) *problem = error.what();
    return std::nullopt;
  }
}

// First drops single addresses over the limit, then blanks internal ones, and only then adds up
// the sizes, so the total covers just what would be written. Workspaces stay even when they lose
// their last tile.
std::size_t keepStorableTiles(SessionData& session) {
  std::size_t left = 0;
  std::size_t total = 0;
  for (SessionWorkspace& workspace : session.workspaces) {
    left += std::erase_if(workspace.tiles, [](const SessionTile& tile) {
      return tile.url.size() > kMaxStoredUrlLength;
    });
    for (SessionTile& tile : workspace.tiles) {
      if (isInternalAddress(tile.url)) tile.url = "about:blank";
    }
    for (const SessionTile& tile : workspace.tiles) total += formattedStringBytes(tile.url);
  }
  // Tiles are few: a pass over them for each one that goes.
  while (total > kMaxSessionUrlBytes) {
    std::vector<SessionTile>* longestIn = nullptr;
    std::vector<SessionTile>::iterator longest;
    for (SessionWorkspace& workspace : session.workspaces) {
      for (auto tile = workspace.tiles.begin(); tile != workspace.tiles.end(); ++tile) {
        // The strict comparison picks the first of several equally long addresses.
        if (!longestIn || tile->url.size() > longest->url.size()) {
          longestIn = &workspace.tiles;
          longest = tile;
        }
      }
    }
    // Subtracted before the erase, which invalidates `longest`.
    total -= formattedStringBytes(longest->url);
    longestIn->erase(longest);
    ++left;
  }
  return left;
}

// Takes the session by value: dropping tiles does not touch the caller's, and the coroutine owns
// its data while the write is pending.
Task<void> saveSession(FileQueue& files, SessionData session) {
  if (const std::size_t left = keepStorableTiles(session); left > 0)
    debugLog("[Session] Left out " + std::to_string(left) +
             " tiles whose addresses are too long to keep");
  std::string text = formatJson(session.toJson());
  co_await files.write(sessionPath(), std::move(text));
}

Task<void> clearSession(FileQueue& files) {
  co_await files.remove(sessionPath());
}

}  // namespace quill
