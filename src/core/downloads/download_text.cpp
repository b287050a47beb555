/*
 * Builds the translated sentences shown for a download: its status line, and the question asked
 * before it is saved. Both are put together from the record passed in, with sizes formatted by
 * GLib and optional parts joined by a middle dot. Parts that are not known, such as the total size
 * or the speed, are left out.
 */
#include "core/downloads/download_text.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <algorithm>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

constexpr const char* kSeparator = " \u00B7 ";
// Names in questions are cut so that the question still fits a narrow tile.
constexpr std::size_t kMaxShownNameCodePoints = 80;

// Negative counts become 0 first: cast to an unsigned type, -1 would show as an enormous size.
// g_format_size returns a string the caller owns, hence the copy and the g_free.
std::string size(std::int64_t bytes) {
  gchar* text = g_format_size(static_cast<guint64>(std::max<std::int64_t>(0, bytes)));
  std::string result = text;
  g_free(text);
  return result;
}

// A URL that does not parse or has no host, such as a data: URL, has no site to name, so a general
// phrase stands in.
std::string siteOf(const std::string& url) {
  const auto uri = parseUri(url);
  if (!uri || uri->host.empty()) return _("this page");
  return uri->host;
}

}  // namespace

std::string downloadStatusText(const DownloadRecord& record) {
  switch (record.state) {
    case DownloadState::asking:
      return _("Waiting for your answer");
    case DownloadState::inProgress: {
      std::string text = size(record.receivedBytes);
      // Translators: the size received of the size of a download.
      if (record.totalBytes >= 0) text = textWith(_("%s of %s"), text, size(record.totalBytes));
      // A speed of 0 counts as not known and is left out. The cast drops the fraction, so 1500.9
      // is shown as 1500 bytes would be.
      if (record.bytesPerSecond > 0)
        text += kSeparator +
                textWith(_("%s/s"), size(static_cast<std::int64_t>(record.bytesPerSecond)));
      return text;
    }
    // Shows the bytes received, since totalBytes may still be -1 here. The std::string is needed
    // because two C strings cannot be joined with +.
    case DownloadState::finished:
      return std::string(record.program ? _("Program, opened from its folder only")
                                        : _("Finished")) +
             kSeparator + size(record.receivedBytes);
    case DownloadState::failed:
      return record.message.empty() ? _("Failed")
                                    : std::string(_("Failed")) + kSeparator + record.message;
    case DownloadState::cancelled:
      return _("Cancelled");
  }
  return "";
}

DownloadQuestionText downloadQuestionText(const DownloadQuestionState& question) {
  const DownloadRecord& record = question.record;
  const std::string name =
      "\u201C" + displayableText(record.fileName, kMaxShownNameCodePoints) + "\u201D";
  std::string detail = textWith(_("From %s"), siteOf(record.url));
  if (record.totalBytes >= 0) detail += kSeparator + size(record.totalBytes);
  switch (question.reason) {
    case DownloadQuestion::runsCode:
      return {textWith(_("Save %s? Opening it would run it as a program."), name), detail};
    case DownloadQuestion::pageFromOtherSite:
      return {textWith(_("Save %s? It is a web page from another site."), name), detail};
    // Both reasons leave the switch for the general wording below, so a question with reason
    // `none` still gets a title.
    case DownloadQuestion::withoutUserAction:
    case DownloadQuestion::none:
      break;
  }
  return {textWith(_("This page wants to save %s."), name), detail};
}

}  // namespace quill
