// Whether a quoted mail's style sheet selects inside the quote's two boxes
// alone (the boxes that stand for the mail's root and body, named by ids no
// mail can know), and whether a style text can be written into a style
// element at all. The editor judges with it both the sheets it rewrites in
// the live document and the sheets of the text it saves and sends, read
// back by the HTML parser.
var orvanaQuoteSheets = (function () {
  // Selectors of a list (textpartsrules.js).
  function items(list) {
    return orvanaSelectorItems(list);
  }
  // The judge of the boxes given as selectors ("#id"): whether a selector
  // starts with one of them, and whether every rule of a list selects
  // inside them only.
  function judge() {
    var boxes = Array.prototype.slice.call(arguments);
    function inside(item) {
      return boxes.some(function (box) {
        return item.indexOf(box) === 0 && !/^[\w\-\\\u0080-\uffff]/.test(item.slice(box.length));
      });
    }
    function safe(rules) {
      return Array.prototype.every.call(rules, function (rule) {
        if (rule.type === CSSRule.STYLE_RULE) return items(rule.selectorText).every(inside);
        if (rule.type === CSSRule.MEDIA_RULE || rule.type === CSSRule.SUPPORTS_RULE) return safe(rule.cssRules);
        return rule.type === CSSRule.KEYFRAMES_RULE;
      });
    }
    return {inside: inside, safe: safe};
  }
  // An HTML parser ends a style element at the first "</style" of its text,
  // whatever follows in the CSS (a string, a URL, a name): the browser's
  // serialisation of a rule writes the characters of its strings and URLs
  // as they are, so a text rebuilt from the parsed rules may hold one that
  // the mail wrote as an escape. Such a text is never written into a style
  // element: the sheet after it would be the mail's, unchecked.
  function endsItsElement(text) {
    return /<\/style/i.test(text);
  }
  // The judge of the boxes of every quote a node stands in (a reply to a
  // reply quotes a quote, whose sheets the newer quote's boxes scope); null
  // outside every quote.
  function boxesOf(node) {
    var boxes = [];
    for (var at = node.parentElement; at; at = at.parentElement) {
      for (var child = at.firstElementChild; child; child = child.nextElementSibling) {
        var m = /^(orvana-quote-[0-9a-f]+)-root$/.exec(child.id || '');
        if (!m) continue;
        for (var inner = child.firstElementChild; inner; inner = inner.nextElementSibling)
          // The body's box also as an attribute selector: the quote's link
          // colours name it so, to stay below every rule of the mail.
          if (inner.id === m[1] + '-body') boxes.push('#' + child.id, '#' + inner.id, '[id="' + inner.id + '"]');
      }
    }
    return boxes.length ? judge.apply(null, boxes) : null;
  }
  return {items: items, judge: judge, endsItsElement: endsItsElement, boxesOf: boxesOf};
})();
