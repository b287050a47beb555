#pragma once

namespace quill {

// The login forms' side in each tile's top frame, in a script world of its own: the page's
// scripts share the document with it but none of its variables, so they read neither the saved
// logins offered to it nor a saved password before the user submits. It reports a submitted
// login form (which field was the user name and which the password) and a login form found on
// load; it fills the user name of the login the host offers, and the saved password only into
// a form the user submits by a click or key, to the page's own origin.
namespace login_form_script {

inline constexpr char kWorldName[] = "quill-logins";
inline constexpr char kHandlerName[] = "quillLogins";

// Injected at the end of each top-frame document.
inline constexpr char kSource[] = R"JS((() => {
  const post = (message) => {
    try { window.webkit.messageHandlers.quillLogins.postMessage(message); } catch (e) {}
  };
  let gestureAt = -1e9;
  const gesture = (event) => { if (event.isTrusted) gestureAt = performance.now(); };
  for (const type of ['keydown', 'pointerdown', 'click'])
    window.addEventListener(type, gesture, true);
  const sameOrigin = (form) => {
    try {
      return new URL(form.getAttribute('action') || location.href, location.href).origin ===
             location.origin;
    } catch (e) { return false; }
  };
  const textTypes = ['text', 'email', 'tel', 'url', ''];
  const loginFields = (form) => {
    if (!(form instanceof HTMLFormElement)) return null;
    const inputs = Array.from(form.elements).filter((e) => e instanceof HTMLInputElement);
    const passwords = inputs.filter((e) => e.type === 'password');
    if (passwords.length !== 1) return null;
    const password = passwords[0];
    const before = inputs.slice(0, inputs.indexOf(password))
                       .filter((e) => textTypes.includes(e.getAttribute('type') || ''));
    return {user: before.length ? before[before.length - 1] : null, password};
  };
  const loginForm = () => Array.from(document.forms).find((f) => loginFields(f)) || null;
  let offered = [];
  let chosen = null;
  const fill = (login) => {
    const form = loginForm();
    const fields = form && loginFields(form);
    if (!fields) return;
    chosen = login;
    if (fields.user) fields.user.value = login.user;
    fields.password.value = '';
    fields.password.placeholder = 'Saved password';
  };
  // The list of several logins goes under the user-name field while it has the focus.
  const pick = (user) => {
    if (offered.length < 2) return;
    const r = user.getBoundingClientRect();
    post({type: 'pick', x: r.left, y: r.top, width: r.width, height: r.height});
  };
  window.__quillOffer = (logins) => {
    offered = Array.isArray(logins) ? logins : [];
    if (offered.length === 1) fill(offered[0]);
    const form = loginForm();
    const user = form && loginFields(form).user;
    if (user && document.activeElement === user) pick(user);
  };
  window.__quillChoose = (index) => { if (offered[index]) fill(offered[index]); };
  window.addEventListener('submit', (event) => {
    const fields = loginFields(event.target);
    if (!fields) return;
    const fresh = performance.now() - gestureAt < 2000;
    if (chosen && !fields.password.value && fresh && sameOrigin(event.target) &&
        (!fields.user || fields.user.value === chosen.user))
      fields.password.value = chosen.password;
    if (fields.password.value)
      post({type: 'submitted', user: fields.user ? fields.user.value : '',
            password: fields.password.value, sameOrigin: sameOrigin(event.target)});
  }, true);
  const form = loginForm();
  if (form && sameOrigin(form)) {
    const fields = loginFields(form);
    post({type: 'formFound'});
    if (fields.user) {
      fields.user.addEventListener('focus', () => pick(fields.user));
    }
  }
})();)JS";

}  // namespace login_form_script
}  // namespace quill
