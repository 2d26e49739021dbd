// The reading pane's own functions in the mail's document (MailReader).

// The pane's style for the body: the scroll bars of `css`, and none of the
// document's own while the pane scrolls the body whole (orvana-whole). Its
// element is marked as the program's own: it selects no element of the mail,
// and a large text is still laid out in parts under it (textparts.js).
function orvanaStyleReaderBody(css) {
  var style = document.createElement('style');
  style.setAttribute('data-orvana-own', '');
  style.textContent = css + 'html.orvana-whole{overflow:hidden !important}';
  (document.head || document.documentElement).appendChild(style);
  document.documentElement.classList.add('orvana-whole');
}

function orvanaShowWhole(whole) {
  document.documentElement.classList.toggle('orvana-whole', whole);
}

function orvanaScrollAcross(x) {
  window.scrollTo(x, window.scrollY);
}

// Each key's occurrences in the text (letter case ignored) get a yellow mark.
function orvanaMarkKeys(keys) {
  function textNodes() {
    var walker = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
    var nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    return nodes;
  }
  var nodes = textNodes();
  keys.forEach(function (key) {
    if (!key) return;
    var k = key.toLowerCase();
    nodes.forEach(function (node) {
      var p = node.parentNode;
      if (!p || p.nodeName === 'SCRIPT' || p.nodeName === 'STYLE') return;
      var text = node.nodeValue, lower = text.toLowerCase(), at = lower.indexOf(k);
      if (at < 0) return;
      var f = document.createDocumentFragment(), from = 0;
      while (at >= 0) {
        f.appendChild(document.createTextNode(text.substring(from, at)));
        var m = document.createElement('span');
        m.className = 'orvana-key';
        m.style.background = '#ffff00';
        m.textContent = text.substr(at, key.length);
        f.appendChild(m);
        from = at + key.length;
        at = lower.indexOf(k, from);
      }
      f.appendChild(document.createTextNode(text.substring(from)));
      p.replaceChild(f, node);
    });
    nodes = textNodes();
  });
}
