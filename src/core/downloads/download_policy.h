#pragma once

#include <string>

namespace quill {

// What is known of a download when it is about to be saved.
struct DownloadFacts {
  // The user clicked or typed for it (a page's script alone did not start it).
  bool userGesture = false;
  // The name it will be saved under (already made safe).
  std::string fileName;
  std::string mimeType;
  std::string url;
  // The page of the tile that started it ("" when the user started it outside any page).
  std::string pageUrl;
};

enum class DownloadQuestion {
  none,
  // A page started it without the user's action.
  withoutUserAction,
  // Opening the file would run code (a program, a script, a launcher).
  runsCode,
  // A web page from another site: opened from the disk it would run with the disk's rights.
  pageFromOtherSite,
};

// Whether the user is asked before the download is saved, and why.
DownloadQuestion downloadQuestion(const DownloadFacts& facts);

// Origins (scheme, host, port) of two URLs are the same; data: and unparsable URLs have none.
bool sameOrigin(const std::string& a, const std::string& b);

}  // namespace quill
