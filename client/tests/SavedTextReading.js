// The tests' readings of a text the writer saved or sent, run in a page that
// shows the text (PlainWebView.h): the renderer's own parser (DOMParser)
// reads it again, and what it reads is laid beside what the text says.

// A node as a tree of arrays: an element [ "e", namespace, local name,
// [[attribute namespace, local name, value], ...], [children] ], a text
// [ "t", data ], a comment [ "c", data ]; a template's content as its
// children (as html5lib gives it; standard_tree.py writes the same).
function orvanaTestTree(node) {
  if (node.nodeType === 3) return ['t', node.data];
  if (node.nodeType === 8) return ['c', node.data];
  var attributes = Array.prototype.map.call(node.attributes, function (a) {
    return [a.namespaceURI || '', a.localName, a.value];
  });
  var from = node.localName === 'template' && node.content ? node.content : node;
  var children = [];
  for (var c = from.firstChild; c; c = c.nextSibling) children.push(orvanaTestTree(c));
  return ['e', node.namespaceURI || '', node.localName, attributes, children];
}

// The selectors of a list: the runs of it between commas that stand outside
// strings, escapes and brackets (two levels deep, as the mails here write).
function orvanaTestSelectors(list) {
  var item = /(?:\\.|"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*'|\((?:[^()]|\([^()]*\))*\)|\[[^\]]*\]|[^,])+/g;
  return (list.match(item) || []).map(function (s) { return s.trim(); });
}

// What the renderer's parser reads from `text` unlike a saved text of a
// reply: empty when nothing. `words` is the person's typed line. Looked at:
// the text written again from what was read is the text itself (line ends
// as the parser reads them); no element of the mail (the ids it carries:
// "orig", "cover-...", "handler-...") and no word of it stands outside the
// quote's body box; no element carries a handler or is a template, noscript,
// script, frame or plug-in; every sheet stands in a quote's frame and each
// of its rules selects inside that quote's boxes; the typed line is there,
// outside the quote. Answers {faults, tree} (tree: orvanaTestTree of the
// document's root, as JSON).
function orvanaTestReading(text, words) {
  text = text.replace(/\r\n?/g, '\n');
  var read = new DOMParser().parseFromString(text, 'text/html'), faults = [];
  var again = '<!DOCTYPE html>' + read.documentElement.outerHTML;
  if (again !== text) {
    var at = 0;
    while (at < text.length && text[at] === again[at]) ++at;
    faults.push('not a fixed point: at ' + at + ' the text has ' + JSON.stringify(text.substr(at, 80)) +
                ', written again ' + JSON.stringify(again.substr(at, 80)));
  }
  var boxes = Array.prototype.slice.call(read.querySelectorAll('[id^="orvana-quote-"][id$="-body"]'));
  function inQuote(node) { return boxes.some(function (b) { return b.contains(node); }); }
  var walker = read.createTreeWalker(read.documentElement, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, null);
  var typed = false;
  while (walker.nextNode()) {
    var n = walker.currentNode;
    if (n.nodeType === 3) {
      // A sheet's text is looked at as its rules, below.
      if (/I approve|Pay the invoice/.test(n.data) && !inQuote(n) && n.parentNode.localName !== 'style')
        faults.push('words of the mail outside the quote: ' + JSON.stringify(n.data.slice(0, 80)));
      if (n.data.replace(/\u00a0/g, ' ').indexOf(words) >= 0 && !inQuote(n)) typed = true;
      continue;
    }
    if (/^(orig|cover-|handler-)/.test(n.id || '') && !inQuote(n)) faults.push('the mail\'s #' + n.id + ' outside the quote');
    Array.prototype.forEach.call(n.attributes, function (a) {
      if (/^on/i.test(a.localName)) faults.push('a handler ' + a.name + ' on ' + n.localName);
    });
    if (/^(template|noscript|script|iframe|frame|object|embed|applet)$/.test(n.localName))
      faults.push('a ' + n.localName + ' element');
    if (n.localName === 'style') {
      var frame = n.parentElement, root = null;
      for (var c = frame && frame.firstElementChild; c; c = c.nextElementSibling)
        if (/^orvana-quote-[0-9a-f]+-root$/.test(c.id)) root = c;
      if (!root) { faults.push('a sheet outside the quotes\' frames: ' + n.textContent.slice(0, 80)); continue; }
      var id = root.id.replace(/-root$/, ''), probe = document.createElement('style');
      probe.media = 'not all';
      probe.textContent = n.textContent;
      document.head.appendChild(probe);
      (function rules(list) {
        Array.prototype.forEach.call(list, function (r) {
          if (r.cssRules && r.type !== CSSRule.STYLE_RULE) return rules(r.cssRules);
          if (r.type !== CSSRule.STYLE_RULE) return;
          orvanaTestSelectors(r.selectorText).forEach(function (s) {
            if (s.indexOf('#' + id + '-') !== 0 && s.indexOf('[id="' + id + '-body"]') !== 0)
              faults.push('a rule that selects outside its quote: ' + s.slice(0, 80));
          });
        });
      })(probe.sheet ? probe.sheet.cssRules : []);
      probe.remove();
    }
  }
  if (!typed) faults.push('the typed line is not outside the quote');
  return {faults: faults.join('\n'), tree: JSON.stringify(orvanaTestTree(read.documentElement))};
}

// Run in a writer's page: the quote's rewrite is taken out of the page and
// `markup` put into the live quote as the form nesting through MathML
// leaves it there, an HTML mglyph and xmp inside mtext, the xmp's text
// markup that a reader of the saved text reads as elements.
function orvanaTestBreakIntoQuote(markup) {
  orvanaReadAlike = function () {};
  var box = document.querySelector('[id^="orvana-quote-"][id$="-body"]');
  var ns = 'http://www.w3.org/1998/Math/MathML', math = document.createElementNS(ns, 'math');
  var mtext = document.createElementNS(ns, 'mtext'), glyph = document.createElement('mglyph');
  var xmp = document.createElement('xmp');
  xmp.textContent = markup;
  glyph.appendChild(xmp);
  mtext.appendChild(glyph);
  math.appendChild(mtext);
  box.appendChild(math);
  return true;
}

// Run in a writer's page: where the quote's bar stands on the screen now,
// the part of it in sight ([left, top, width, height]; none where no quote).
function orvanaTestQuotePlace() {
  var quote = document.querySelector('blockquote[type=cite]');
  if (!quote) return [];
  var r = quote.getBoundingClientRect(), top = Math.max(r.top, 0);
  return [r.left, top, r.width, Math.min(r.bottom, window.innerHeight) - top];
}

// The renderer's parser's reading of `text` (shown in this page): its tree
// (orvanaTestTree, as JSON), the text its quotes' body boxes show here
// (line by line) and the names of the elements in them.
function orvanaTestQuoteReading(text) {
  var read = new DOMParser().parseFromString(text, 'text/html');
  var shown = Array.prototype.map.call(document.querySelectorAll('[id^="orvana-quote-"][id$="-body"]'), function (box) {
    return box.innerText;
  }).join('\n');
  return {tree: JSON.stringify(orvanaTestTree(read.documentElement)), quoted: shown,
          elements: orvanaTestQuoteElements(read)};
}

// The names of the elements in the quotes' body boxes of `doc`, in order.
function orvanaTestQuoteElements(doc) {
  var names = [];
  Array.prototype.forEach.call(doc.querySelectorAll('[id^="orvana-quote-"][id$="-body"]'), function (box) {
    Array.prototype.forEach.call(box.querySelectorAll('*'), function (e) { names.push(e.localName); });
  });
  return names.join(' ');
}
