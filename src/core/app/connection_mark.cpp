/*
 * Turns the engine's report on a page's connection into the texts of an address field's mark. The
 * host and verdict follow from the report's security, and a certificate's details are added last,
 * so the cases that list none return before that step. Certificate names pass through one helper
 * that bounds their length. Problem codes choose among fixed sentences, so an unfamiliar code is
 * not shown itself.
 */
#include "core/app/connection_mark.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <memory>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

// A certificate's names come from whoever made it: one line each, and short.
constexpr std::size_t kMaxFactCodePoints = 200;

// An empty name or time becomes "unknown", so a certificate line does not end after its colon.
std::string fact(const std::string& text) {
  return text.empty() ? _("unknown") : displayableText(text, kMaxFactCodePoints);
}

// When a certificate starts or stops being valid, as the user's language writes it; the engine
// gives it in ISO 8601, and what does not read as such is shown as it came.
std::string shownTime(const std::string& iso) {
  using OwnedTime = std::unique_ptr<GDateTime, decltype(&g_date_time_unref)>;
  // With no default time zone given, GLib refuses a time that carries none, such as
  // "2025-03-01T12:00:00". The pointer is then null and the raw text is shown.
  const OwnedTime parsed(iso.empty() ? nullptr : g_date_time_new_from_iso8601(iso.c_str(), nullptr),
                         &g_date_time_unref);
  if (!parsed) return fact(iso);
  // The format ends in a literal Z, which is true only after this conversion:
  // "2025-03-01T01:30:00+02:00" becomes "2025-02-28T23:30:00Z".
  const OwnedTime utc(g_date_time_to_utc(parsed.get()), &g_date_time_unref);
  // Translators: a certificate's validity time in UTC, in the notation of g_date_time_format().
  // xgettext:no-c-format
  const char* format = _("%Y-%m-%dT%H:%M:%SZ");
  const std::unique_ptr<gchar, decltype(&g_free)> text(
      utc ? g_date_time_format(utc.get(), format) : nullptr, &g_free);
  // The format may come from a translation, and GLib answers null when it cannot apply it; the
  // engine's own text then stands in.
  return text ? fact(text.get()) : fact(iso);
}

// Joins one sentence per code in the order given: {"expired", "revoked"} gives "it has expired; it
// was revoked". An empty list gives an empty text, by which the caller picks the verdict without
// parentheses.
std::string problemText(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) {
    std::string sentence = problem == "unknownIssuer"  ? _("its issuer is not trusted")
                           : problem == "badIdentity"  ? _("it is not for this site")
                           : problem == "notActivated" ? _("it is not valid yet")
                           : problem == "expired"      ? _("it has expired")
                           : problem == "revoked"      ? _("it was revoked")
                           : problem == "insecure"     ? _("it uses a weak algorithm")
                                                       : _("it could not be checked");
    text += (text.empty() ? "" : "; ") + sentence;
  }
  return text;
}

}  // namespace

ConnectionMark ConnectionMark::of(const std::optional<ConnectionSecurityReport>& report) {
  ConnectionMark mark;
  // Without a report the mark keeps its default security, local, for which shown() is false.
  if (!report) return mark;
  mark.security = report->security;
  const std::optional<ParsedUri> parsed = parseUri(report->url);
  mark.host = parsed ? displayableText(parsed->host, kMaxFactCodePoints) : "";
  switch (report->security) {
    case ConnectionSecurity::local:
      return mark;
    case ConnectionSecurity::notSecure:
      mark.label = _("Not secure");
      mark.verdict =
          _("The connection is not secure: what you send or see here can be read or "
            "changed on the way.");
      return mark;
    case ConnectionSecurity::secure:
      mark.verdict = _("The connection is secure.");
      break;
    case ConnectionSecurity::certificateProblem: {
      mark.label = _("Certificate problem");
      const std::string problems =
          report->certificate ? problemText(report->certificate->problems) : "";
      mark.verdict =
          problems.empty()
              ? std::string(
                    _("The connection is not secure: the site's certificate is not trusted."))
              : textWith(_("The connection is not secure: the site's certificate is not trusted "
                           "(%s)."),
                         problems);
      break;
    }
  }
  // Secure pages and certificate problems both arrive here. A report without a certificate keeps
  // its verdict but lists no lines.
  if (const auto& certificate = report->certificate) {
    mark.certificateLines = {textWith(_("Subject: %s"), fact(certificate->subject)),
                             textWith(_("Issued by: %s"), fact(certificate->issuer)),
                             textWith(_("Valid from: %s"), shownTime(certificate->validFrom)),
                             textWith(_("Valid until: %s"), shownTime(certificate->validUntil))};
  }
  return mark;
}

}  // namespace quill
