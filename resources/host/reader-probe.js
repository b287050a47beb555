// Runs in the reader's isolated world after Readability's quick check, once a page has loaded:
// whether the page looks like an article, for the reader control. A page of very many elements
// is not looked through: the answer is not worth the time in the page's process.
(function () {
  const kMostElements = 20000;
  if (!document.body || document.getElementsByTagName("*").length > kMostElements) return false;
  return isProbablyReaderable(document);
})();
