/*
 * Supplies the history view with its list and labels, and carries out its openings and removals.
 * Each call works out the profile anew through scope(), so a change of active tile affects the
 * next listing or removal. Days are named by "YYYY-MM-DD" strings, which link the listing, the day
 * labels and the removal of a day.
 */
#include "core/app/history_browser.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <cstdio>

#include "base/async/run_without_waiting.h"
#include "base/utils/debug_log.h"
#include "core/config/profile_display.h"

namespace quill {
namespace {

// Takes over the caller's reference to `time` and releases it, so pass a freshly made one and
// don't use it afterwards. A null time, GLib's answer to one out of range, gives an empty text.
std::string formatted(GDateTime* time, const char* format) {
  if (!time) return "";
  gchar* text = g_date_time_format(time, format);
  std::string result = text ? text : "";
  g_free(text);
  g_date_time_unref(time);
  return result;
}

// Must keep the same date format as the listing, since dayLabel() compares the two as strings.
std::string localDateOf(std::int64_t milliseconds) {
  return formatted(g_date_time_new_from_unix_local(milliseconds / 1000), "%Y-%m-%d");
}

}  // namespace

HistoryBrowser::HistoryBrowser(const AppConfig& config, EventLoop& loop, HistoryModel& history,
                               const TileManager& tiles, BrowserController& controller,
                               TileNavigation& navigation)
    : config_(config),
      loop_(loop),
      history_(history),
      tiles_(tiles),
      controller_(controller),
      navigation_(navigation) {}

// No value means every profile, and comes back only when history is shared; without an active tile
// the default profile is used.
std::optional<std::int64_t> HistoryBrowser::scope() const {
  if (config_.history.shareAcrossProfiles) return std::nullopt;
  const TilePtr active = tiles_.activeTile();
  return active ? active->profileId : controller_.defaultProfileId();
}

std::string HistoryBrowser::heading() const {
  const std::optional<std::int64_t> profile = scope();
  if (!profile) return _("History of every profile");
  gchar* text =
      g_strdup_printf(_("History of profile %s"), profileLabel(config_.profiles, *profile).c_str());
  std::string heading = text;
  g_free(text);
  return heading;
}

std::vector<HistoryDay> HistoryBrowser::listing(std::string_view query) const {
  return HistoryListing::build(history_.entries(), scope(), query);
}

void HistoryBrowser::openInActiveTile(const std::string& url) {
  const TilePtr active = tiles_.activeTile();
  if (!active) {
    openInNewTile(url);
    return;
  }
  debugLog("[History] Action: open a visit in the active tile");
  navigation_.submitUrl(*active, url);
}

void HistoryBrowser::openInNewTile(const std::string& url) {
  debugLog("[History] Action: open a visit in a new tile");
  runWithoutWaiting(controller_.openTile(url, scope()), "Opening a visit from the history");
}

std::size_t HistoryBrowser::forgetVisit(const std::string& url) {
  return history_.removeVisits({url}, scope());
}

// Works from the list handed in, not the full history: with a search applied, the day's entries
// that it filtered out stay.
std::size_t HistoryBrowser::forgetDay(const std::vector<HistoryDay>& listed,
                                      const std::string& date) {
  return history_.removeVisits(HistoryListing::urlsOfDay(listed, date), scope());
}

std::size_t HistoryBrowser::forgetSite(const std::string& url) {
  // Read once, so that the addresses are gathered and removed for the same profile.
  const std::optional<std::int64_t> profile = scope();
  const std::string site = HistoryListing::siteOf(url);
  // An address without a host (a file) is its own site.
  if (site.empty()) return history_.removeVisits({url}, profile);
  // Unlike forgetDay(), this gathers from the whole history, including pages that a search has
  // left out of view.
  return history_.removeVisits(HistoryListing::urlsOfSite(history_.entries(), profile, site),
                               profile);
}

std::string HistoryBrowser::dayLabel(const std::string& date) const {
  const std::int64_t now = loop_.nowMs();
  if (date == localDateOf(now)) return _("Today");
  if (date == localDateOf(now - 24 * 3600 * 1000)) return _("Yesterday");
  int year = 0, month = 0, day = 0;
  // Text that isn't three numbers, including an empty date, is returned unchanged. Numbers that
  // form no real date, such as month 13, give an empty label.
  if (std::sscanf(date.c_str(), "%d-%d-%d", &year, &month, &day) != 3) return date;
  // Noon: a day that starts with a change of clocks still has the hour.
  return formatted(g_date_time_new_local(year, month, day, 12, 0, 0), _("%A, %-d %B %Y"));
}

std::string HistoryBrowser::timeLabel(std::int64_t milliseconds) {
  return formatted(g_date_time_new_from_unix_local(milliseconds / 1000), "%H:%M");
}

}  // namespace quill
