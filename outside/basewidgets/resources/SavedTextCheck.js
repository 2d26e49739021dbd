// The text the editor saves and sends: written from the live document, read
// back by the renderer's HTML parser as any reader of the standard reads it,
// compared with what was written, and where they part, the document is
// mended and the text written again (orvanaSavedText).

// The document as it is kept and sent: nothing that loads or runs
// (LoadsOrRuns.js), no templates or noscript, the program's find marks and the
// parts of a long text undone (`partMark`, textpartsundone.js), the head and
// the body alone, one UTF-8 charset. Answers the written tree (a copy of the
// document's root, its text nodes joined) and its text.
function orvanaWriteSavedText(partMark) {
  var html = 'http://www.w3.org/1999/xhtml';
  var root = document.documentElement.cloneNode(true);
  root.querySelectorAll('noscript,template').forEach(function (e) { e.remove(); });
  orvanaTakeOutWhatLoadsOrRuns(root, 'keep');
  root.querySelectorAll('span.orvana-find-mark').forEach(function (s) {
    var parent = s.parentNode;
    while (s.firstChild) parent.insertBefore(s.firstChild, s);
    parent.removeChild(s);
  });
  orvanaUndoParts(root, partMark);
  function child(name) {
    for (var c = root.firstElementChild; c; c = c.nextElementSibling)
      if (c.localName === name && c.namespaceURI === html) return c;
    return document.createElement(name);
  }
  var head = child('head'), body = child('body');
  while (root.attributes.length) root.removeAttribute(root.attributes[0].name);
  while (root.firstChild) root.removeChild(root.firstChild);
  root.appendChild(head);
  root.appendChild(body);
  body.removeAttribute('contenteditable');
  var charset = document.createElement('meta');
  charset.setAttribute('charset', 'utf-8');
  head.insertBefore(charset, head.firstChild);
  root.normalize();
  return {root: root, text: '<!DOCTYPE html>' + root.outerHTML};
}

// The first node of the written tree `written`, in document order, where
// the document `read` (the text parsed again) parts from it: a node of
// another kind, name, namespace, attributes or text, or one that stands under
// another parent; null where they are the same tree. Nodes are paired as
// both trees are walked, so the difference is named where it starts (a node
// that the parser put elsewhere), not at an ancestor that ends up with more
// or fewer children.
function orvanaFirstDifference(written, read) {
  function same(a, b) {
    if (a.nodeType !== b.nodeType) return false;
    if (a.nodeType !== 1) return a.nodeType !== 3 && a.nodeType !== 8 || a.data === b.data;
    if (a.namespaceURI !== b.namespaceURI || a.localName !== b.localName ||
        a.attributes.length !== b.attributes.length)
      return false;
    for (var i = 0; i < a.attributes.length; ++i) {
      var x = a.attributes[i], y = b.attributes[i];
      if (x.name !== y.name || x.namespaceURI !== y.namespaceURI || x.value !== y.value) return false;
    }
    return true;
  }
  var mine = document.createTreeWalker(written, NodeFilter.SHOW_ALL, null);
  var theirs = read.createTreeWalker(read.documentElement, NodeFilter.SHOW_ALL, null);
  var paired = new Map([[written.parentNode, read]]);
  for (;;) {
    var a = mine.currentNode, b = theirs.currentNode;
    if (!same(a, b) || (a !== written && paired.get(a.parentNode) !== b.parentNode)) return a;
    paired.set(a, b);
    var nextA = mine.nextNode(), nextB = theirs.nextNode();
    if (!nextA && !nextB) return null;
    // One tree goes on where the other ended: where it ends.
    if (!nextA || !nextB) return nextA || a;
  }
}

// The quote whose frame, root box or body box holds `node` (the innermost),
// as the id its boxes are named by; null outside every quote.
function orvanaQuoteOf(node) {
  for (var at = node.nodeType === 1 ? node : node.parentElement; at; at = at.parentElement) {
    var m = /^(orvana-quote-[0-9a-f]+)-(root|body)$/.exec(at.id || '');
    if (m) return m[1];
    for (var c = at.firstElementChild; c; c = c.nextElementSibling)
      if ((m = /^(orvana-quote-[0-9a-f]+)-root$/.exec(c.id || ''))) return m[1];
  }
  return null;
}

// A sheet of a quote in the read document that selects outside the quote's
// boxes: its text. Each text is parsed by a sheet of the live document that
// applies to no medium, for as long as it is judged (a read document makes
// no sheets).
function orvanaStrayedSheet(read) {
  var sheets = orvanaQuoteSheets, found = null;
  Array.prototype.some.call(read.querySelectorAll('style'), function (style) {
    var own = style.textContent, boxes = sheets.boxesOf(style);
    if (!own || !boxes) return false;
    var probe = document.createElement('style');
    probe.media = 'not all';
    probe.textContent = own;
    (document.head || document.documentElement).appendChild(probe);
    var safe = !!probe.sheet && boxes.safe(probe.sheet.cssRules);
    probe.remove();
    if (!safe) found = own;
    return !safe;
  });
  return found;
}

// Write, read back, compare, mend: the text to keep and send, read by the
// standard's parser as the same tree that was written, with every sheet of a
// quote selecting inside its boxes. Where the read tree parts from the
// written one, what made the difference is mended in the live document and
// the text written again, each time more of the part it stands in giving
// way: a sheet whose text is read otherwise, or that selects outside its
// quote, goes; the quote is read alike again
// (ReadAlike.js), then its sheets go and it stays as plain text; outside
// every quote, the text is read alike, then its own part (all but the
// quotes), then the whole as plain text, and the head goes. Answers
// {text, passed, leftOut}: `leftOut` names what a person could miss
// (`sheets`, `plain`: a quote kept as plain text, `text`: the whole as plain
// text, and ReadAlike.js's `shapes` and `hidden`).
function orvanaSavedText(partMark) {
  var told = {}, tries = {};
  var quotes = document.querySelectorAll('[id^="orvana-quote-"][id$="-root"]').length;
  function dropSheets(frame) {
    Array.prototype.slice.call(frame.children).forEach(function (c) {
      if (c.localName === 'style') { c.remove(); told.sheets = true; }
    });
  }
  function mendQuote(id) {
    var rootBox = document.getElementById(id + '-root'), bodyBox = document.getElementById(id + '-body');
    if (!rootBox || !bodyBox) return false;
    var step = tries[id] = (tries[id] || 0) + 1;
    if (step === 1) {
      orvanaReadAlike(bodyBox, told);
    } else if (step === 2) {
      dropSheets(rootBox.parentNode);
      orvanaAsPlainText(bodyBox);
      told.plain = true;
    } else {
      return false;
    }
    return true;
  }
  function mendText(inHead) {
    var body = document.body;
    var step = tries[inHead ? 'head' : 'body'] = (tries[inHead ? 'head' : 'body'] || 0) + 1;
    if (inHead) {
      var head = document.head;
      Array.prototype.slice.call(head ? head.children : []).forEach(function (c) {
        if (step > 1 || c.localName !== 'title') c.remove();
      });
      return step <= 2;
    }
    if (step === 1) {
      orvanaReadAlike(body, told);
    } else if (step === 2) {
      // The person's own part as plain text, the quotes kept.
      Array.prototype.slice.call(body.childNodes).forEach(function (c) {
        if (c.nodeType === 1 && !c.querySelector('[id^="orvana-quote-"][id$="-root"]')) {
          var line = document.createElement('div');
          body.replaceChild(line, c);
          line.appendChild(c);
          orvanaAsPlainText(line);
        }
      });
    } else if (step === 3) {
      Array.prototype.slice.call(document.querySelectorAll('style')).forEach(function (s) { s.remove(); });
      while (body.attributes.length) body.removeAttribute(body.attributes[0].name);
      body.contentEditable = 'true';
      orvanaAsPlainText(body);
      told.text = true;
    } else {
      return false;
    }
    return true;
  }
  var rounds = 2 * quotes + document.querySelectorAll('style').length + 6;
  for (var round = 0; round <= rounds; ++round) {
    var written = orvanaWriteSavedText(partMark);
    var read = new DOMParser().parseFromString(written.text, 'text/html');
    // The renderer's parser cuts a long text into nodes of 65536 characters;
    // the standard's tree has one.
    read.documentElement.normalize();
    var at = orvanaFirstDifference(written.root, read);
    var strayed = at ? null : orvanaStrayedSheet(read);
    if (!at && !strayed)
      return {text: written.text, passed: true, leftOut: Object.keys(told)};
    if (round === rounds) break;
    if (strayed) {
      // The sheets it came from go (a sheet cut short shows as the start of
      // the sheet it came from).
      Array.prototype.forEach.call(document.querySelectorAll('style'), function (style) {
        if (style.textContent.indexOf(strayed) === 0) { style.remove(); told.sheets = true; }
      });
      continue;
    }
    // A difference inside a sheet (its text ends its element): the sheet
    // goes, wherever it stands.
    var sheet = at;
    while (sheet && !(sheet.nodeType === 1 && sheet.localName === 'style')) sheet = sheet.parentNode;
    if (sheet) {
      var gone = false;
      Array.prototype.slice.call(document.querySelectorAll('style')).forEach(function (style) {
        if (style.textContent === sheet.textContent) { style.remove(); gone = told.sheets = true; }
      });
      if (gone) continue;
    }
    var inHead = false;
    for (var up = at; up; up = up.parentNode) if (up.localName === 'head') inHead = true;
    var id = inHead ? null : orvanaQuoteOf(at);
    // From the innermost quote out, the first that can still give way.
    var mended = false;
    while (id && !(mended = mendQuote(id))) {
      var rootBox = document.getElementById(id + '-root');
      id = rootBox && rootBox.parentElement ? orvanaQuoteOf(rootBox.parentElement.parentElement || document.body) : null;
    }
    if (!mended && !mendText(inHead)) break;
  }
  return {text: '', passed: false, leftOut: Object.keys(told)};
}
