// Runs in the reader's isolated world after Readability: the page's own scripts cannot see or
// change what runs here. Reads a copy of the document, so the page on screen stays as it was, and
// hands back the article as inert HTML: no scripts, frames, plugins, forms, event handlers or
// script addresses, whatever the page put in it.
(function () {
  const kMostBytes = 4 * 1024 * 1024;
  if (!isProbablyReaderable(document)) return JSON.stringify({ article: false });
  const parsed = new Readability(document.cloneNode(true)).parse();
  if (!parsed || !parsed.content) return JSON.stringify({ article: false });
  const doc = new DOMParser().parseFromString(parsed.content, "text/html");
  const refused = "script, noscript, iframe, frame, frameset, object, embed, applet, form, " +
    "input, button, textarea, select, link, meta, base, style, template, svg script";
  for (const element of doc.querySelectorAll(refused)) element.remove();
  for (const element of doc.body.querySelectorAll("*")) {
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase();
      const value = attribute.value.trim().toLowerCase();
      const addressed = name === "href" || name === "src" || name === "srcset" ||
        name === "action" || name === "formaction" || name === "xlink:href" || name === "poster";
      if (name.startsWith("on") || name === "style" ||
          (addressed && !/^(https?:|#|data:image\/)/.test(value) && value !== "")) {
        element.removeAttribute(attribute.name);
      }
    }
  }
  const content = doc.body.innerHTML;
  if (content.length > kMostBytes) return JSON.stringify({ article: false, tooLarge: true });
  return JSON.stringify({
    article: true,
    title: String(parsed.title || "").slice(0, 1000),
    byline: String(parsed.byline || "").slice(0, 1000),
    content: content,
  });
})();
