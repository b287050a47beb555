#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/async/task.h"
#include "base/channel/profile_id.h"
#include "base/utils/file_queue.h"
#include "base/utils/json.h"
#include "base/utils/observable.h"
#include "core/webview/webview_host.h"

namespace quill {

// The site whose ads a page's address allows: its host, lower case; none for anything but an
// http or https page.
std::optional<std::string> blockingSiteOf(const std::string& pageUrl);

// The sites each profile loads without the filter lists ("Allow ads on this site"), kept in a
// file beside the settings. The file's other keys are kept as they were, so that a later
// version's additions survive this one.
class BlockingAllowances : public Observable {
 public:
  BlockingAllowances(FileQueue& files, std::string path, WebViewHost& host);

  // Reads the file and hands each profile's sites to the host.
  Task<void> load();
  bool allowed(ProfileId profileId, const std::string& pageUrl) const;
  // Both save the file and tell the host at once; neither reloads anything.
  void allow(ProfileId profileId, const std::string& pageUrl);
  void blockAgain(ProfileId profileId, const std::string& site);
  const std::map<ProfileId, std::vector<std::string>>& sites() const { return sites_; }

  static std::string defaultPath();

 private:
  void changed(ProfileId profileId);

  FileQueue& files_;
  std::string path_;
  WebViewHost& host_;
  Json document_ = Json::object();
  std::map<ProfileId, std::vector<std::string>> sites_;
};

}  // namespace quill
