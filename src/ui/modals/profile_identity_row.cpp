/*
 * Edits one profile's private mark and network route, sending changes straight to the settings
 * model under a fixed row index. The widgets are filled from the model before their signals are
 * connected, so that filling them does not count as an edit. After each change to the proxy or its
 * exceptions the model is asked whether the route has a problem, and the answer is shown below.
 */
#include "ui/modals/profile_identity_row.h"

#include <glib/gi18n.h>

#include "base/utils/text_with.h"
#include "ui/controls/tooltip.h"

namespace quill {

ProfileIdentityRow::ProfileIdentityRow(SettingsDialogModel& model, std::size_t row)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4), model_(model), row_(row) {
  add_css_class("quill-profile-identity");
  set_margin_start(32);
  set_margin_bottom(8);
  // Throws if the index names no profile, so the row must exist in the model first.
  const EditableProfile& profile = model_.profiles().at(row_);
  private_.set_active(profile.isPrivate);
  private_.signal_toggled().connect(
      [this] { model_.setProfilePrivate(row_, private_.get_active()); });

  proxy_.set_text(profile.proxyText);
  proxy_.set_placeholder_text(_("Proxy: the desktop's settings"));
  setTooltip(proxy_, _("none for a direct connection, or http://host:port, socks5://host:port "
                       "(socks4, socks4a); empty for the desktop's proxy settings"));
  proxy_.set_hexpand(true);
  proxy_.signal_changed().connect([this] {
    model_.typeProfileProxy(row_, proxy_.get_text());
    showProblem();
  });
  ignoreHosts_.set_text(profile.ignoreHostsText);
  ignoreHosts_.set_placeholder_text(_("Hosts that bypass the proxy, separated by commas"));
  ignoreHosts_.set_hexpand(true);
  ignoreHosts_.signal_changed().connect([this] {
    model_.typeProfileProxyIgnoreHosts(row_, ignoreHosts_.get_text());
    showProblem();
  });

  problem_.add_css_class("error");
  problem_.set_xalign(0);
  problem_.set_wrap(true);
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{&private_, &proxy_, &ignoreHosts_, &problem_})
    append(*widget);
  showProblem();
}

// An empty answer from the model means the route is fine, and the label then takes no space.
void ProfileIdentityRow::showProblem() {
  const std::string problem = model_.routeProblem(row_);
  problem_.set_text(problem.empty() ? "" : textWith(_("Not saved: %s"), problem));
  problem_.set_visible(!problem.empty());
}

}  // namespace quill
