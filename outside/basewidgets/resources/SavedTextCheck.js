// The serialisation of the document for keeping and sending: no active
// content, no event handlers, no script URLs, the program's find marks and
// the parts of a long text undone (`partMark`, textpartsundone.js), one
// UTF-8 charset.
function orvanaWriteSavedText(partMark) {
  var root = document.documentElement.cloneNode(true);
  root.querySelectorAll('script,iframe,frame,frameset,object,embed,applet,base,meta,noscript,portal')
      .forEach(function (e) { e.remove(); });
  var urlAttrs = ['href', 'src', 'action', 'formaction', 'background', 'xlink:href', 'data', 'poster', 'srcdoc'];
  root.querySelectorAll('*').forEach(function (e) {
    for (var i = e.attributes.length - 1; i >= 0; --i) {
      var name = e.attributes[i].name.toLowerCase();
      var value = e.attributes[i].value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
      if (name.indexOf('on') === 0 || name === 'srcdoc' ||
          (urlAttrs.indexOf(name) >= 0 && (value.indexOf('javascript:') === 0 || value.indexOf('vbscript:') === 0)))
        e.removeAttribute(e.attributes[i].name);
    }
  });
  root.querySelectorAll('span.orvana-find-mark').forEach(function (s) {
    var parent = s.parentNode;
    while (s.firstChild) parent.insertBefore(s.firstChild, s);
    parent.removeChild(s);
  });
  orvanaUndoParts(root, partMark);
  var body = root.querySelector('body');
  var head = root.querySelector('head');
  var attrs = '';
  if (body) {
    body.removeAttribute('contenteditable');
    for (var j = 0; j < body.attributes.length; ++j)
      attrs += ' ' + body.attributes[j].name + '="' +
               body.attributes[j].value.replace(/&/g, '&amp;').replace(/"/g, '&quot;') + '"';
  }
  return '<!DOCTYPE html><html><head><meta charset="utf-8">' + (head ? head.innerHTML : '') +
         '</head><body' + attrs + '>' + (body ? body.innerHTML : '') + '</body></html>';
}

// The text the editor saves and sends, read back by the renderer's HTML
// parser (as any reader of it will read it) and checked against the live
// document it was written from: every style element of the text must hold
// a text of a style element of the document, no text that ends its element,
// and inside a quote only rules that select inside the quote's boxes.
// True when the text passes. Else the style elements that made the
// difference go from the document (with `strict`: every sheet of a quote),
// and the caller writes the text anew.
function orvanaCheckSavedText(text, strict) {
  var sheets = orvanaQuoteSheets;
  var read = new DOMParser().parseFromString(text, 'text/html');
  var live = Array.prototype.map.call(document.querySelectorAll('style'), function (s) { return s.textContent; });
  // A read document makes no sheets: each text is parsed by a sheet of the
  // live document that applies to no medium, for as long as it is judged.
  function safe(text, boxes) {
    var probe = document.createElement('style');
    probe.media = 'not all';
    probe.textContent = text;
    (document.head || document.documentElement).appendChild(probe);
    var ok = !!probe.sheet && boxes.safe(probe.sheet.cssRules);
    probe.remove();
    return ok;
  }
  var bad = [];
  Array.prototype.forEach.call(read.querySelectorAll('style'), function (style) {
    var own = style.textContent, boxes = sheets.boxesOf(style);
    var kept = live.indexOf(own) >= 0 && !sheets.endsItsElement(own) && (!boxes || safe(own, boxes));
    if (own && !kept) bad.push(own);
  });
  if (!bad.length) return true;
  // A sheet cut short by an end in its text shows as the start of the
  // document's sheet it came from.
  Array.prototype.forEach.call(document.querySelectorAll('style'), function (style) {
    var own = style.textContent;
    if (sheets.endsItsElement(own) || (strict && sheets.boxesOf(style)) ||
        bad.some(function (b) { return own.indexOf(b) === 0; }))
      style.remove();
  });
  return false;
}
