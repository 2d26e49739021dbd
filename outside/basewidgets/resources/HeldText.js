// Lifts the hold of a large text (HtmlPage: its root bears the attribute of
// the hold's id `holdId` and a hidden style): the root gets the style the
// parser gives it for `source` alone (none when `source` is null: the text
// gives it none), then the text is laid out once (offsetHeight). A policy of
// the text that refuses a style attribute set by a script (should one reach
// the page) never refuses the CSSOM: the style goes in so when the attribute
// did not take. Answers the root's height.
function orvanaReveal(holdId, source) {
  var root = document.documentElement;
  if (!root) return 0;
  var hold = 'data-orvana-hold-' + holdId;
  if (holdId && root.hasAttribute(hold)) {
    root.removeAttribute(hold);
    var own = source === null ? null :
        new DOMParser().parseFromString(source, 'text/html').documentElement.getAttribute('style');
    if (own === null) root.removeAttribute('style'); else root.setAttribute('style', own);
    if (own && own.trim() && !root.style.cssText) root.style.cssText = own;
  }
  return root.offsetHeight;
}
