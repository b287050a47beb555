/*
 * Builds the notice from the first usable name: title, host, then whole address.
 */
#include "core/notifications/eviction_notice_text.h"

#include <glib/gi18n.h>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

constexpr std::size_t kMaxNamedCodePoints = 40;

std::string nameOf(const EvictedTileInfo& evicted) {
  if (!trimWhitespace(evicted.pageTitle).empty()) return evicted.pageTitle;
  // The empty name makes evictionNoticeText choose the wording for a blank tile.
  if (isBlankTileUrl(evicted.url)) return "";
  // A file URL without a host falls through to the whole address.
  if (const auto uri = parseUri(evicted.url); uri && !uri->host.empty()) return uri->host;
  return evicted.url;
}

}  // namespace

std::string evictionNoticeText(const EvictedTileInfo& evicted) {
  const std::string name = nameOf(evicted);
  if (name.empty()) return _("Closed a blank tile to make room");
  return textWith(_("Closed \u201c%s\u201d to make room"),
                  displayableText(trimWhitespace(name), kMaxNamedCodePoints));
}

}  // namespace quill
