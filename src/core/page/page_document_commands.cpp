/*
 * Carries out the commands on the active tile's document: inspector, source, saving and opening a
 * local file. The constructor registers handleKey() with the keyboard hub, and the destructor
 * removes it. handleKey() starts the matching coroutine without waiting for it. The coroutines
 * fetch the tile first and copy what they need from it before they wait for the host or a dialog,
 * except openFile(), which looks for the active tile after its chooser has closed.
 */
#include "core/page/page_document_commands.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <filesystem>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "base/utils/url_utils.h"
#include "core/downloads/download_file_name.h"

namespace quill {
namespace {

void log(const std::string& message) {
  debugLog("[Page] " + message);
}

// The last segment of the address's path, percent-decoded ("" when it names no file).
std::string fileNameOf(const std::string& url) {
  const std::optional<ParsedUri> parsed = parseUri(url);
  if (!parsed) return {};
  // "/docs/a%20b.pdf" gives "a b.pdf", and a path ending in a slash gives an empty name.
  const std::size_t slash = parsed->path.rfind('/');
  const std::string last =
      slash == std::string::npos ? parsed->path : parsed->path.substr(slash + 1);
  // Gives null for a malformed escape; the segment is then used as it stands.
  gchar* decoded = g_uri_unescape_string(last.c_str(), nullptr);
  std::string name = decoded ? decoded : last;
  g_free(decoded);
  return name;
}

// A name without a dot counts as HTML, since many page addresses end in a plain word; "guide" is
// thus saved as an archive under the page's title.
bool namesHtml(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return true;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(g_ascii_tolower(c));
  return extension == "html" || extension == "htm" || extension == "xhtml" || extension == "php" ||
         extension == "asp" || extension == "aspx" || extension == "jsp";
}

}  // namespace

PageDocumentCommands::PageDocumentCommands(WebViewHost& host, TileManager& tiles,
                                           BrowserController& controller, KeyboardHub& keyboard,
                                           PageFileDialogs& dialogs, PageDocumentSettings settings)
    : host_(host),
      tiles_(tiles),
      controller_(controller),
      keyboard_(keyboard),
      dialogs_(dialogs),
      settings_(std::move(settings)) {
  keyHandler_ = keyboard_.addHandler([this](const KeyEvent& event) { return handleKey(event); });
}

PageDocumentCommands::~PageDocumentCommands() {
  // The handler captures this, so it may not stay registered once the object is gone.
  if (keyHandler_) keyboard_.removeHandler(*keyHandler_);
}

TilePtr PageDocumentCommands::pageTile() const {
  TilePtr tile = tiles_.activeTile();
  if (!tile || tile->url.empty() || tile->url == "about:blank") return nullptr;
  return tile;
}

Task<void> PageDocumentCommands::showInspector() {
  const TilePtr tile = tiles_.activeTile();
  if (!tile) co_return;
  log("Action: show the inspector");
  co_await host_.showInspector(tile->tileId);
}

Task<void> PageDocumentCommands::showSource() {
  const TilePtr tile = pageTile();
  if (!tile) co_return;
  log("Action: show the page's source");
  // The source tile opens after this tile and in its profile, even if the user switches tiles
  // while the source is being captured.
  const std::string sourceTileId = tile->tileId;
  const std::int64_t profileId = tile->profileId;
  std::string sourceUrl = co_await host_.capturePageSource(sourceTileId);
  if (sourceUrl.empty()) co_return;
  co_await controller_.openTileAfter(sourceTileId, profileId, std::move(sourceUrl));
}

std::string PageDocumentCommands::suggestedSaveName(const std::string& title,
                                                    const std::string& url) {
  const std::string file = fileNameOf(url);
  // A file of another kind keeps its own name and the title is not used: "report.pdf" stays
  // "report.pdf".
  if (!file.empty() && !namesHtml(file)) return sanitizeDownloadFileName(file);
  std::string base = title;
  if (base.empty()) {
    // Without a title, "index.html" gives "index". An address that names no file falls back to its
    // host, and then to "page".
    base = file.substr(0, file.rfind('.'));
    if (const std::optional<ParsedUri> parsed = parseUri(url); base.empty() && parsed)
      base = parsed->host;
  }
  // Room for the extension inside the downloads' limit.
  constexpr std::size_t kRoom = kMaxDownloadFileNameBytes - 6;
  std::string name = sanitizeDownloadFileName(base.empty() ? "page" : base);
  // The 6 bytes set aside are those of ".mhtml", so the finished name stays within the limit.
  // name[cut] is the first byte dropped, and cut moves back while that byte continues a UTF-8
  // character.
  if (name.size() > kRoom) {
    std::size_t cut = kRoom;
    // On a character's first byte.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.erase(cut);
  }
  return name + ".mhtml";
}

bool PageDocumentCommands::toolkitInspectorAsked(const char* gtkDebug) {
  if (!gtkDebug) return false;
  // "layout,interactive" splits into two flags and the second matches, in any letter case.
  // Neighbouring separators give empty flags, which match nothing.
  gchar** flags = g_strsplit_set(gtkDebug, ":,; ", -1);
  bool asked = false;
  for (gchar** flag = flags; *flag; ++flag)
    asked = asked || g_ascii_strcasecmp(*flag, "interactive") == 0;
  g_strfreev(flags);
  return asked;
}

std::string PageDocumentCommands::freePath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The link itself is looked at and not its target, so a dangling link counts as a taken name.
  // With the error code, a failed lookup does not throw.
  if (!fs::exists(fs::symlink_status(path, error))) return path;
  const fs::path original(path);
  const std::string stem = original.stem().string();
  const std::string extension = original.extension().string();
  // "page.mhtml" is followed by "page (1).mhtml", then "page (2).mhtml". Only the last extension
  // is split off: "a.tar.gz" gives "a.tar (1).gz".
  for (int n = 1;; ++n) {
    const fs::path candidate =
        original.parent_path() / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate.string();
  }
}

Task<void> PageDocumentCommands::savePage() {
  const TilePtr tile = pageTile();
  if (!tile) co_return;
  log("Action: save the page");
  // Kept from before the chooser opens, so the tile saved is the one the command was given for,
  // whichever is active when the user answers.
  const std::string tileId = tile->tileId;
  const std::string title = settings_.pageTitle ? settings_.pageTitle(tileId) : std::string();
  const std::optional<std::string> chosen = co_await dialogs_.chooseSaveFile(
      settings_.downloadFolder, suggestedSaveName(title, tile->url));
  if (!chosen) co_return;
  // The chooser may name a file that is there: the page goes beside it, never over it.
  const std::string path = freePath(*chosen);
  try {
    co_await host_.savePage(tileId, path);
    log("Saved the page");
  } catch (const std::exception& error) {
    // The failure ends here, in the log and in a message to the user, and does not reach the
    // caller.
    log(std::string("Saving the page failed: ") + error.what());
    dialogs_.showFailure(_("The page could not be saved"), path + ": " + error.what());
  }
}

Task<void> PageDocumentCommands::openFile() {
  log("Action: open a file");
  const std::optional<std::string> chosen = co_await dialogs_.chooseFileToOpen();
  if (!chosen) co_return;
  const std::optional<std::string> url = localFileUrl(*chosen);
  if (!url) {
    dialogs_.showFailure(_("The file could not be opened"), *chosen);
    co_return;
  }
  // Read after the chooser has closed, so the file opens beside the tile active by then. With no
  // active tile, the source id is empty and no profile is given.
  const TilePtr active = tiles_.activeTile();
  std::string sourceTileId = active ? active->tileId : std::string();
  const std::optional<std::int64_t> profileId =
      active ? std::optional<std::int64_t>(active->profileId) : std::nullopt;
  co_await controller_.openTileAfter(std::move(sourceTileId), profileId, *url);
}

bool PageDocumentCommands::handleKey(const KeyEvent& event) {
  // Repeats are passed over as well, so holding a key down runs its command once.
  if (event.type != KeyEvent::Type::down) return false;
  const bool control = keyboard_.isModifierPressed();
  if (settings_.dialogOpen && settings_.dialogOpen()) return false;
  if (keyboard_.pressed(KeyCommand::inspector, event)) {
    runWithoutWaiting(showInspector(), "Showing the inspector");
    return true;
  }
  if (keyboard_.pressed(KeyCommand::pageSource, event)) {
    runWithoutWaiting(showSource(), "Showing the page's source");
    return true;
  }
  if (keyboard_.pressed(KeyCommand::savePage, event)) {
    runWithoutWaiting(savePage(), "Saving the page");
    return true;
  }
  if (keyboard_.pressed(KeyCommand::openFile, event)) {
    runWithoutWaiting(openFile(), "Opening a file");
    return true;
  }
  // Ctrl+Shift+I is the inspector's second key; it and Ctrl+Shift+D are the toolkit
  // inspector's where that was asked for.
  if (!control || event.alt || !event.shift) return false;
  if (event.label != "I" && event.label != "D") return false;
  if (settings_.toolkitInspectorKeys) return false;
  if (event.label == "I") runWithoutWaiting(showInspector(), "Showing the inspector");
  return true;
}

}  // namespace quill
